# `make deb`: a Debian package of the server with its templates, static files, migrations, an
# example configuration, a systemd unit and a logrotate file. The installed layout mirrors the
# source tree under /usr/share/blog-server, and the unit starts the server from its cmd/app folder,
# so the relative paths the server uses resolve as they do in a checkout.
set(BLOG_PACKAGE blog-server)
set(share share/${BLOG_PACKAGE})
set(deb ${CMAKE_SOURCE_DIR}/packaging/deb)

install(PROGRAMS $<TARGET_FILE:app> DESTINATION bin RENAME ${BLOG_PACKAGE})
install(CODE "execute_process(COMMAND strip --strip-unneeded --remove-section=.comment --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${BLOG_PACKAGE}\" COMMAND_ERROR_IS_FATAL ANY)")
# The program that turns an administration password into the value of ADMIN_PASSWORD_HASH.
install(PROGRAMS $<TARGET_FILE:hash-password> DESTINATION lib/${BLOG_PACKAGE})
install(CODE "execute_process(COMMAND strip --strip-unneeded --remove-section=.comment --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/${BLOG_PACKAGE}/hash-password\" COMMAND_ERROR_IS_FATAL ANY)")
# The import, export and restore program, run from ${share}/cmd/app as the server is.
install(PROGRAMS $<TARGET_FILE:blog-import> DESTINATION lib/${BLOG_PACKAGE})
install(CODE "execute_process(COMMAND strip --strip-unneeded --remove-section=.comment --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/${BLOG_PACKAGE}/blog-import\" COMMAND_ERROR_IS_FATAL ANY)")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/internal/templates DESTINATION ${share}/internal)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/web DESTINATION ${share})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/db DESTINATION ${share})
install(DIRECTORY DESTINATION ${share}/cmd/app)
# The example configuration, with the search index in the unit's state directory.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/.env.example)
file(READ ${CMAKE_SOURCE_DIR}/config/.env.example package_env)
string(REPLACE "\nSEARCH_INDEX_DIR=\n" "\nSEARCH_INDEX_DIR=/var/lib/${BLOG_PACKAGE}/search\n"
       package_env "${package_env}")
file(WRITE ${CMAKE_BINARY_DIR}/package/blog.env "${package_env}")
install(FILES ${CMAKE_BINARY_DIR}/package/blog.env DESTINATION /etc/${BLOG_PACKAGE}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
install(FILES ${deb}/blog-server.service DESTINATION lib/systemd/system)
install(FILES ${deb}/logrotate DESTINATION /etc/logrotate.d RENAME ${BLOG_PACKAGE})
install(FILES ${deb}/copyright ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${share}/../doc/${BLOG_PACKAGE})

# Debian wants a compressed changelog in the documentation folder.
set(changelog ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
  COMMAND sh -c "printf '%s\\n' '${BLOG_PACKAGE} (${BLOG_VERSION}) stable; urgency=medium' '' '  * Packaged from the project tree.' '' ' -- Blog maintainers <admin@blog.example.ru>  Mon, 21 Dec 2026 00:00:00 +0000' | gzip -9n > ${changelog}"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${share}/../doc/${BLOG_PACKAGE})
set(manpage ${CMAKE_BINARY_DIR}/package/${BLOG_PACKAGE}.8.gz)
add_custom_command(OUTPUT ${manpage}
  COMMAND sh -c "gzip -9nc ${deb}/blog-server.8 > ${manpage}"
  DEPENDS ${deb}/blog-server.8 ${changelog}
  VERBATIM)
add_custom_target(package_manpage ALL DEPENDS ${manpage})
install(FILES ${manpage} DESTINATION ${share}/../man/man8)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${BLOG_PACKAGE})
set(CPACK_PACKAGE_VERSION ${BLOG_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Blog maintainers <admin@blog.example.ru>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "web server of a personal technical blog")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Serves a Russian-language technical blog from MariaDB: article previews,
articles, tag pages and an administration area behind HTTP basic
authentication, rendered on the server from HTML templates, with failure
mails to the administrator.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The weak-password warning reads cracklib's dictionary, which its library only recommends.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "passwd, cracklib-runtime")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mariadb-server, logrotate")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${deb}/postinst;${deb}/prerm;${deb}/postrm;${deb}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
