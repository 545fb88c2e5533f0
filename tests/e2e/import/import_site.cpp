/*
 * Builds input files for the import program and runs it through the shell, handing back its exit
 * status and both output streams. Paths, arguments and the Python script pass through Quoted
 * before they join a command line. Files and archives land under the server's root, while the
 * captured output goes to cmd/app and is overwritten by the next run.
 */
#include "tests/e2e/import/import_site.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace import_e2e {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

namespace {

// Inside single quotes a POSIX shell expands nothing. A quote in the text closes the string, adds
// an escaped quote and opens it again, so a'b becomes 'a'\''b'.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

}  // namespace

ImportRun ImportSite::Import(const std::vector<std::string>& args) {
  const char* built = std::getenv("BLOG_BINARY_DIR");
  const fs::path binary = fs::path(built != nullptr ? built : ".") / "bin" / "blog-import";
  const fs::path dir = app_->Root() / "cmd" / "app";
  std::string command = "cd " + Quoted(dir.string()) + " && " + Quoted(binary.string()) +
                        " -config ../../config/.env";
  for (const std::string& arg : args) command += " " + Quoted(arg);
  command += " >" + Quoted((dir / "import.out").string()) + " 2>" +
             Quoted((dir / "import.err").string()) + " </dev/null";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code. Without a normal exit the status is -1,
  // which matches neither the 0 nor the 1 that tests expect.
  return {.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          .out = Read(dir / "import.out"),
          .err = Read(dir / "import.err")};
}

fs::path ImportSite::File(const std::string& name, const std::string& bytes) {
  const fs::path file = app_->Root() / name;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is handed on.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

fs::path ImportSite::Zip(const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
  std::vector<fs::path> parts;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    parts.push_back(File(name + ".part" + std::to_string(i), entries[i].second));
    // argv[1] is the archive, so entry i has its file at 2 + 2i and its name inside the zip at 3 +
    // 2i: entry 1 uses argv[4] and argv[5]. The loop that builds the command must keep the same
    // order.
    script += "z.write(sys.argv[" + std::to_string(2 + 2 * i) + "], sys.argv[" +
              std::to_string(3 + 2 * i) + "])\n";
  }
  script += "z.close()\n";
  const fs::path zip = app_->Root() / name;
  std::string command = "/usr/bin/python3 -c " + Quoted(script) + " " + Quoted(zip.string());
  for (std::size_t i = 0; i < entries.size(); ++i)
    command += " " + Quoted(parts[i].string()) + " " + Quoted(entries[i].first);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return zip;
}

}  // namespace import_e2e
