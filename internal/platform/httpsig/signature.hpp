#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error/error.hpp"

namespace platform::httpsig {

// The parameters of a Signature header field in the draft-cavage form:
//   keyId="…",algorithm="rsa-sha256",headers="(request-target) host date digest",signature="…"
struct SignatureParams {
  std::string keyId;
  std::string algorithm;             // as written, "" when absent
  std::vector<std::string> headers;  // lower case; ["date"] when absent, as the draft says
  std::string signature;             // the decoded bytes
};

// The parameters, or an error when keyId or signature is missing, a value is not quoted, or the
// signature is not Base64.
Result<SignatureParams> ParseSignature(std::string_view field);

// A request field by lower-case name; "" when absent.
using FieldLookup = std::function<std::string_view(std::string_view name)>;

// The text that is signed: one line per name of `headers`, "(request-target): post /inbox"
// for the pseudo-field (the method in lower case, `target` as sent), "name: value" for a field.
// A field that the request lacks is an error.
Result<std::string> SigningString(const std::vector<std::string>& headers, std::string_view method,
                                  std::string_view target, const FieldLookup& field);

// The Digest field of a body: "SHA-256=" and the Base64 of its SHA-256.
std::string BodyDigest(std::string_view body);

// Whether a Digest field (a comma-separated list of "algorithm=value") has a SHA-256 element,
// and that element matches `body`. The algorithm name is matched in any letter case.
bool DigestMatches(std::string_view field, std::string_view body);

// The fields that sign an outgoing request with `(request-target) host date digest`.
struct SignedFields {
  std::string digest;
  std::string signature;
};
Result<SignedFields> SignRequest(std::string_view keyId, std::string_view privatePem,
                                 std::string_view method, std::string_view target,
                                 std::string_view host, std::string_view date,
                                 std::string_view body);

}  // namespace platform::httpsig
