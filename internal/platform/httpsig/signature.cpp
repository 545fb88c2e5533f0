/*
 * Builds the Signature and Digest fields of an outgoing request, and has the parsing and comparing
 * steps for checking received ones. SignRequest hashes the body first, because the digest is
 * itself a signed field, then builds the signing string and signs it with SignRsaSha256. The
 * header list from ParseSignature has the lower-case form that SigningString expects, so the same
 * routine can rebuild the text for a check. Both directions depend on that text being identical
 * byte for byte.
 */
#include "internal/platform/httpsig/signature.hpp"

#include <openssl/evp.h>

#include "internal/platform/httpsig/rsa.hpp"
#include "internal/platform/text/ascii.hpp"
#include "internal/platform/text/base64.hpp"

namespace platform::httpsig {

namespace {

// Gives the 32 raw bytes of the hash, not hexadecimal, as both the Base64 encoding and the
// comparison in DigestMatches need.
std::string Sha256(std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &size, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(out), size);
}

// Runs of spaces yield no empty words: "Host  Date" becomes {"host", "date"}.
std::vector<std::string> SplitOnSpaces(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    if (!word.empty()) words.push_back(text::LowerAscii(word));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return words;
}

}  // namespace

// Each pass of the loop takes one name="value" pair and the comma after it. Unknown names are
// skipped, and a repeated name overwrites the earlier value.
Result<SignatureParams> ParseSignature(std::string_view field) {
  SignatureParams params;
  // Set before the loop so that a headers parameter replaces the default instead of adding to it.
  params.headers = {"date"};
  bool haveKey = false;
  bool haveSignature = false;
  std::string_view rest = field;
  while (!rest.empty()) {
    rest = text::TrimBlanks(rest);
    // The first "=" ends the name. The value is then taken up to its closing quote, so commas and
    // Base64 padding inside the quotes do not split it.
    const std::size_t eq = rest.find('=');
    if (eq == std::string_view::npos) return Fail(Error("Signature: a parameter lacks \"=\""));
    const std::string name = text::LowerAscii(text::TrimBlanks(rest.substr(0, eq)));
    rest.remove_prefix(eq + 1);
    if (rest.empty() || rest.front() != '"') return Fail(Error("Signature: unquoted " + name));
    const std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return Fail(Error("Signature: unclosed " + name));
    const std::string_view value = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
    rest = text::TrimBlanks(rest);
    if (!rest.empty()) {
      if (rest.front() != ',') return Fail(Error("Signature: junk after " + name));
      rest.remove_prefix(1);
    }
    if (name == "keyid") {
      params.keyId = value;
      haveKey = true;
    } else if (name == "algorithm") {
      params.algorithm = value;
    } else if (name == "headers") {
      params.headers = SplitOnSpaces(value);
    } else if (name == "signature") {
      auto decoded = text::Base64Decode(value);
      if (!decoded) return Fail(Error("Signature: the signature is not Base64"));
      params.signature = std::move(*decoded);
      haveSignature = true;
    }
  }
  if (!haveKey || params.keyId.empty() || !haveSignature) {
    return Fail(Error("Signature: keyId and signature are needed"));
  }
  return params;
}

Result<std::string> SigningString(const std::vector<std::string>& headers, std::string_view method,
                                  std::string_view target, const FieldLookup& field) {
  std::string out;
  for (const std::string& name : headers) {
    // The newline goes before each line but the first, so the text has no trailing newline; one
    // more byte would change the signature.
    if (!out.empty()) out += '\n';
    if (name == "(request-target)") {
      out += "(request-target): " + text::LowerAscii(method) + " " + std::string(target);
      continue;
    }
    const std::string_view value = field(name);
    // FieldLookup gives "" for an absent field, so a field that is present but empty is refused as
    // well.
    if (value.empty()) return Fail(Error("Signature: the signed field " + name + " is missing"));
    out += name + ": " + std::string(text::TrimBlanks(value));
  }
  return out;
}

std::string BodyDigest(std::string_view body) {
  return "SHA-256=" + text::Base64Encode(Sha256(body));
}

// The first sha-256 element decides, whatever follows it; elements with other algorithms are
// passed over. Splitting at the first "=" keeps the Base64 padding in the value.
bool DigestMatches(std::string_view field, std::string_view body) {
  while (!field.empty()) {
    const std::size_t comma = field.find(',');
    const std::string_view element = text::TrimBlanks(field.substr(0, comma));
    const std::size_t eq = element.find('=');
    if (eq != std::string_view::npos && text::LowerAscii(element.substr(0, eq)) == "sha-256") {
      auto decoded = text::Base64Decode(element.substr(eq + 1));
      return decoded && *decoded == Sha256(body);
    }
    if (comma == std::string_view::npos) break;
    field.remove_prefix(comma + 1);
  }
  return false;
}

Result<SignedFields> SignRequest(std::string_view keyId, std::string_view privatePem,
                                 std::string_view method, std::string_view target,
                                 std::string_view host, std::string_view date,
                                 std::string_view body) {
  SignedFields fields{.digest = BodyDigest(body), .signature = {}};
  const std::vector<std::string> names = {"(request-target)", "host", "date", "digest"};
  // The last return serves "digest", the one name left, since SigningString handles
  // "(request-target)" without a lookup.
  auto signing = SigningString(names, method, target, [&](std::string_view name) {
    if (name == "host") return host;
    if (name == "date") return date;
    return std::string_view(fields.digest);
  });
  if (!signing) return Fail(signing.error());
  auto signature = SignRsaSha256(privatePem, *signing);
  if (!signature) return Fail(signature.error());
  // The headers list written here must name the same fields in the same order as `names`, because
  // the receiver rebuilds the signed text from it.
  fields.signature = "keyId=\"" + std::string(keyId) +
                     "\",algorithm=\"rsa-sha256\",headers=\"(request-target) host date "
                     "digest\",signature=\"" +
                     text::Base64Encode(*signature) + "\"";
  return fields;
}

}  // namespace platform::httpsig
