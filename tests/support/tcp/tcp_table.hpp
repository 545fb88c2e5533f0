#pragma once

// What the kernel says of a process's TCP sockets, for tests that look at connections from the
// outside (which are open, to which port, with which timer running).

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test_support {

// One row of /proc/net/tcp, its fields as the kernel writes them (addresses as "HEXIP:HEXPORT",
// state "01" established, "0A" listening; timer "02:..." while a keep-alive timer runs).
struct TcpEntry {
  std::string local;
  std::string remote;
  std::string state;
  std::string timer;
  std::string inode;
};

// The IPv4 TCP sockets of the host.
std::vector<TcpEntry> TcpTable();

// The socket inodes among the descriptors in `fd_dir` (such as "/proc/self/fd"), each with its
// descriptor number.
std::map<std::string, int> SocketDescriptors(const std::filesystem::path& fd_dir);

// This process's descriptors of IPv4 TCP sockets whose local end has `port`, asked of each
// socket itself rather than read from the host's table.
std::vector<int> OwnSocketsWithLocalPort(int port);

// ":PPPP", how an address of the table ends for `port`.
std::string PortSuffix(const std::string& port);

}  // namespace test_support
