# BLOG_ALLOCATOR: the malloc the server binary links, glibc (none linked), mimalloc or jemalloc.
# Linking a malloc before the C library makes it the one every allocation of the process uses.
# The sanitizer and fuzzing trees keep glibc's: the sanitizers replace malloc themselves.
set(BLOG_ALLOCATOR "" CACHE STRING "malloc of the server binary: glibc, mimalloc or jemalloc (empty: jemalloc, glibc under the sanitizers)")
set_property(CACHE BLOG_ALLOCATOR PROPERTY STRINGS "" glibc mimalloc jemalloc)

set(blog_allocator ${BLOG_ALLOCATOR})
if(BLOG_SANITIZE OR BLOG_FUZZ)
  if(blog_allocator AND NOT blog_allocator STREQUAL "glibc")
    message(FATAL_ERROR "BLOG_ALLOCATOR=${blog_allocator} cannot be used with the sanitizers, which bring their own")
  endif()
  set(blog_allocator glibc)
elseif(NOT blog_allocator)
  set(blog_allocator jemalloc)
endif()
if(NOT blog_allocator MATCHES "^(glibc|mimalloc|jemalloc)$")
  message(FATAL_ERROR "BLOG_ALLOCATOR: want glibc, mimalloc or jemalloc, got \"${blog_allocator}\"")
endif()
if(NOT blog_allocator STREQUAL "glibc")
  find_library(BLOG_${blog_allocator}_LIBRARY NAMES ${blog_allocator} REQUIRED)
endif()

# blog_link_allocator(TARGET): links the chosen malloc into an executable. The linker must keep
# it although no symbol of its own is named.
function(blog_link_allocator target)
  if(NOT blog_allocator STREQUAL "glibc")
    target_link_libraries(${target} PRIVATE
      -Wl,--push-state,--no-as-needed ${BLOG_${blog_allocator}_LIBRARY} -Wl,--pop-state)
  endif()
endfunction()
