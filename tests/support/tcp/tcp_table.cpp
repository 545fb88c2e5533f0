/*
 * Reads the kernel's socket table and the descriptor links of a process, both of which carry the
 * socket inode as text, so a test can match a table row to a descriptor. OwnSocketsWithLocalPort
 * takes only descriptor numbers from those links and puts the rest of its question to the sockets.
 */
#include "tests/support/tcp/tcp_table.hpp"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace test_support {

std::vector<TcpEntry> TcpTable() {
  std::vector<TcpEntry> entries;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, queues, retransmits, uid, timeout;
    TcpEntry e;
    fields >> slot >> e.local >> e.remote >> e.state >> queues >> e.timer >> retransmits >> uid >>
        timeout >> e.inode;
    entries.push_back(std::move(e));
  }
  return entries;
}

std::map<std::string, int> SocketDescriptors(const std::filesystem::path& fd_dir) {
  std::map<std::string, int> sockets;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(fd_dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string target = std::filesystem::read_symlink(it->path(), ec).string();
    // In "socket:[12345]" 8 characters precede the inode and one follows it, so 14 - 9 = 5 digits
    // remain. Duplicated descriptors share an inode, and emplace keeps the first one met.
    if (target.starts_with("socket:["))
      sockets.emplace(target.substr(8, target.size() - 9),
                      std::stoi(it->path().filename().string()));
  }
  return sockets;
}

std::vector<int> OwnSocketsWithLocalPort(int port) {
  std::vector<int> fds;
  for (const auto& [inode, fd] : SocketDescriptors("/proc/self/fd")) {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    int type = 0;
    socklen_t type_size = sizeof type;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0 &&
        local.sin_family == AF_INET && ntohs(local.sin_port) == port &&
        getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_size) == 0 && type == SOCK_STREAM)
      fds.push_back(fd);
  }
  return fds;
}

std::string PortSuffix(const std::string& port) {
  char suffix[8];
  // Zero-padded upper-case hex, as in the table: port 25 gives ":0019" and 8080 gives ":1F90".
  std::snprintf(suffix, sizeof suffix, ":%04X", std::stoi(port));
  return suffix;
}

}  // namespace test_support
