/*
 * Runs a Python SMTP server as a child process and reads back the messages it stores. The two
 * sides meet in a temporary directory: Start() creates it, makes certificates there if asked,
 * spawns the script and waits for a port file. The mail methods then read pairs of .env and .eml
 * files from the same directory. An SmtpPeer owns both the process and the directory, and its
 * destructor stops the first before removing the second.
 */
#include "tests/support/smtp/smtp_peer.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace test_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that is missing or cannot be opened reads as "", so callers building an error message
// need no check of their own.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("smtp peer: cannot write " + path.string());
}

fs::path MakeDir() {
  const char* base = std::getenv("BLOG_TEST_WORK");
  // mkdtemp() replaces the X's in place, so it needs a writable string, and the same string is
  // then the path. An empty BLOG_TEST_WORK counts as unset.
  std::string pattern =
      (base && *base ? std::string(base) : std::string("/tmp")) + "/smtp-peer.XXXXXX";
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error("smtp peer: mkdtemp: " + std::string(std::strerror(errno)));
  }
  return pattern;
}

// Starts argv[0] with its output appended to log; returns the pid.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These calls return the error number instead of setting errno, so rc carries the first failure
  // past the remaining steps to the throw at the end.
  int rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (rc == 0) {
    rc = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                          O_WRONLY | O_CREAT | O_APPEND, 0644);
  }
  // File actions run in the order added: standard output is opened on the log first, then standard
  // error is made a copy of it.
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  // The pointers borrow from args, which outlives the posix_spawn() call. The list must end with a
  // null pointer.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn() does not search PATH, so args[0] has to be a full path.
  if (rc == 0) rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    throw std::runtime_error("smtp peer: cannot start " + args[0] + ": " + std::strerror(rc));
  }
  return pid;
}

void Run(const std::vector<std::string>& args, const fs::path& log) {
  pid_t pid = Spawn(args, log);
  int status = 0;
  // Anything but a normal exit with status 0 throws. The message names args[1], the openssl
  // subcommand, so args needs at least two entries.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("smtp peer: " + args[1] + " failed: " + ReadFile(log));
  }
}

// Stops the process: SIGTERM, then SIGKILL when it has not ended within two seconds.
void Stop(pid_t pid) {
  // Zero or a negative pid would make kill() signal a whole group of processes, or all it may
  // reach. Start() and a moved-from peer rely on -1 doing nothing.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    // A successful waitpid() also reaps the child, so no zombie stays behind. 200 rounds of 10 ms
    // give the two seconds.
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

const std::string kOpenssl = "/usr/bin/openssl";

void MakeCa(const fs::path& dir, const std::string& name, const fs::path& log) {
  // Writes a self-signed certificate to name.pem and its key to name.key. With -nodes the key has
  // no passphrase, so openssl does not ask for one.
  Run({kOpenssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
       "-nodes", "-keyout", (dir / (name + ".key")).string(), "-out",
       (dir / (name + ".pem")).string(), "-days", "2", "-subj", "/CN=Blog " + name},
      log);
}

// Makes server.pem and server.key for the given names, signed by the CA called ca.
void MakeServerCert(const fs::path& dir, const std::string& ca,
                    const std::vector<std::string>& names, const fs::path& log) {
  std::string san;
  for (const auto& n : names) san += (san.empty() ? "" : ",") + n;
  WriteFile(dir / "server.ext", "subjectAltName=" + san +
                                    "\nbasicConstraints=CA:FALSE\nkeyUsage=critical,"
                                    "digitalSignature\nextendedKeyUsage=serverAuth\n");
  Run({kOpenssl, "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
       "-nodes", "-keyout", (dir / "server.key").string(), "-out", (dir / "server.csr").string(),
       "-subj", "/CN=blog test server"},
      log);
  // The extensions are handed over at signing through -extfile, because openssl x509 does not by
  // default copy them from the request.
  Run({kOpenssl, "x509", "-req", "-in", (dir / "server.csr").string(), "-CA",
       (dir / (ca + ".pem")).string(), "-CAkey", (dir / (ca + ".key")).string(), "-CAcreateserial",
       "-out", (dir / "server.pem").string(), "-days", "2", "-extfile",
       (dir / "server.ext").string()},
      log);
}

ReceivedMail ParseMail(const fs::path& env, const fs::path& eml) {
  ReceivedMail mail;
  std::istringstream lines(ReadFile(env));
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first blank only, so a value may contain blanks itself. A line without a blank
    // is all key, with an empty value.
    auto blank = line.find(' ');
    std::string key = line.substr(0, blank);
    std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    // Repeated rcpt_to and mail_option lines add up, while for the other keys the last line wins.
    // Without a login line, login stays nullopt.
    if (key == "mail_from") mail.mail_from = value;
    if (key == "rcpt_to") mail.rcpt_tos.push_back(value);
    if (key == "mail_option") mail.mail_options.push_back(value);
    if (key == "login") mail.login = value;
    if (key == "tls") mail.tls = value == "1";
  }
  mail.data = ReadFile(eml);
  return mail;
}

}  // namespace

SmtpPeer SmtpPeer::Start(const SmtpPeerOptions& options) {
  fs::path dir = MakeDir();
  fs::path log = dir / "peer.log";
  // Stays -1 until Spawn() succeeds, so that a failure while making certificates leaves Stop() in
  // the handler nothing to signal.
  pid_t pid = -1;
  try {
    std::vector<std::string> args = {
        "/usr/bin/python3", BLOG_SMTP_PEER_SCRIPT, "--dir",      dir.string(),
        "--user",           options.user,          "--password", options.password};
    fs::path ca_file;
    if (options.starttls) {
      fs::path openssl_log = dir / "openssl.log";
      MakeCa(dir, "ca", openssl_log);
      ca_file = dir / "ca.pem";
      std::string signer = "ca";
      // The server certificate is then signed by other-ca while ca_file still names ca.pem, so a
      // client trusting only CaFile() must reject it.
      if (options.untrusted_ca) {
        signer = "other-ca";
        MakeCa(dir, signer, openssl_log);
      }
      MakeServerCert(dir, signer, options.cert_names, openssl_log);
      args.insert(args.end(), {"--cert", (dir / "server.pem").string(), "--key",
                               (dir / "server.key").string()});
    }
    pid = Spawn(args, log);
    for (int i = 0; i < 1500; ++i) {
      std::ifstream port_file(dir / "port");
      int port = 0;
      // A port file that is absent or still empty fails the extraction, and the loop tries again:
      // 1500 rounds of 10 ms make 15 s.
      if (port_file >> port && port > 0) {
        return SmtpPeer(dir, pid, port, options.user, options.password, ca_file);
      }
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        // The child has just been reaped and its pid may be reused, so the handler must not signal
        // it.
        pid = -1;
        throw std::runtime_error("smtp peer exited at start: " + ReadFile(log));
      }
      std::this_thread::sleep_for(10ms);
    }
    throw std::runtime_error("smtp peer did not come up within 15 s: " + ReadFile(log));
  } catch (...) {
    // The log text is already in the exception, so the directory can go. The error_code overload
    // keeps a failed removal from replacing the original exception.
    Stop(pid);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    throw;
  }
}

SmtpPeer::SmtpPeer(fs::path dir, pid_t pid, int port, std::string user, std::string password,
                   fs::path ca_file)
    : dir_(std::move(dir)),
      pid_(pid),
      port_(port),
      user_(std::move(user)),
      password_(std::move(password)),
      ca_file_(std::move(ca_file)) {}

// The source must end with pid -1 and an empty dir_, or both destructors would stop the process
// and delete the directory. std::exchange guarantees this, whereas a moved-from path has no
// specified value.
SmtpPeer::SmtpPeer(SmtpPeer&& other) noexcept
    : dir_(std::exchange(other.dir_, {})),
      pid_(std::exchange(other.pid_, -1)),
      port_(other.port_),
      user_(std::move(other.user_)),
      password_(std::move(other.password_)),
      ca_file_(std::move(other.ca_file_)) {}

SmtpPeer::~SmtpPeer() {
  Stop(pid_);
  if (!dir_.empty()) {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
}

std::vector<ReceivedMail> SmtpPeer::Mails() const {
  std::vector<fs::path> envs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir_, ec)) {
    if (entry.path().extension() == ".env") envs.push_back(entry.path());
  }
  // Directory iteration has no defined order, so the mails are put in the order of their file
  // names.
  std::sort(envs.begin(), envs.end());
  std::vector<ReceivedMail> mails;
  for (const auto& env : envs) {
    // replace_extension() changes the path it is called on, hence the copy of env.
    mails.push_back(ParseMail(env, fs::path(env).replace_extension(".eml")));
  }
  return mails;
}

std::vector<ReceivedMail> SmtpPeer::WaitForMails(std::size_t count,
                                                 std::chrono::milliseconds timeout) const {
  // Looks once before any sleep, so a count already reached returns at once. After a timeout the
  // result may be shorter than count, so callers should check its size before indexing.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto mails = Mails();
  while (mails.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    mails = Mails();
  }
  return mails;
}

std::string SmtpPeer::Log() const { return ReadFile(dir_ / "peer.log"); }

}  // namespace test_support
