# Sourced by shell tests that need a database of their own on the MariaDB of `make test`.
#   own_database NAME    a fresh database NAME with the tables of db/schema.sql, open to
#                        BLOG_DB_USER
#   drop_database NAME
root_sql() { mariadb --no-defaults --socket="${BLOG_DB_SOCKET:?started by make test}" -uroot "$@"; }

own_database() {
  local name=$1
  root_sql -e "DROP DATABASE IF EXISTS \`$name\`;
    CREATE DATABASE \`$name\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
    GRANT ALL PRIVILEGES ON \`$name\`.* TO '$BLOG_DB_USER'@'127.0.0.1';
    GRANT ALL PRIVILEGES ON \`$name\`.* TO '$BLOG_DB_USER'@'localhost';" &&
    root_sql "$name" <"${BLOG_SOURCE_DIR:?}/db/schema.sql"
}

drop_database() { root_sql -e "DROP DATABASE IF EXISTS \`$1\`"; }
