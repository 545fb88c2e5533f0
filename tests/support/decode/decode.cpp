/*
 * Decodes a compressed body by running a Python script on temporary files. The input and script
 * are written first, the shell command sends output and complaints to separate files, and both are
 * read back before the files are deleted; the exit status decides which one is returned.
 */
#include "tests/support/decode/decode.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace test_support {

namespace {

// Takes the coding and the input path as arguments. It writes to sys.stdout.buffer because
// sys.stdout accepts text, not bytes.
constexpr const char* kScript =
    "import sys, gzip, brotli\n"
    "data = open(sys.argv[2], 'rb').read()\n"
    "out = gzip.decompress(data) if sys.argv[1] == 'gzip' else brotli.decompress(data)\n"
    "sys.stdout.buffer.write(out)\n";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::expected<std::string, std::string> Decoded(std::string_view encoding, std::string_view bytes) {
  if (encoding == "identity") return std::string(bytes);
  // Past this check encoding is one of two fixed words, which matters because it becomes part of a
  // shell command.
  if (encoding != "gzip" && encoding != "br") {
    return std::unexpected("no decoder for \"" + std::string(encoding) + "\"");
  }
  const char* dir = getenv("BLOG_TEST_WORK");
  std::string base = std::string(dir ? dir : "/tmp") + "/decode.XXXXXX";
  // mkstemp creates the file and so reserves the name; the other paths add suffixes to it.
  int fd = mkstemp(base.data());
  if (fd < 0) return std::unexpected("mkstemp failed");
  close(fd);
  const std::string in = base, out = base + ".out", err = base + ".err";
  // Both streams are temporaries that close at the end of their statement, so the data is on file
  // before Python starts.
  std::ofstream(in, std::ios::binary) << bytes;
  std::ofstream(base + ".py") << kScript;
  const std::string command = "/usr/bin/python3 " + base + ".py " + std::string(encoding) + " " +
                              in + " >" + out + " 2>" + err;
  const int status = system(command.c_str());
  std::string decoded = Read(out), complaint = Read(err);
  for (const std::string& path : {in, out, err, base + ".py"}) unlink(path.c_str());
  if (status != 0) return std::unexpected(encoding == "br" ? "brotli: " + complaint : complaint);
  return decoded;
}

}  // namespace test_support
