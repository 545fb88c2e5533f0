#pragma once

#include <map>
#include <span>
#include <string>

#include "internal/platform/form/translator.hpp"
#include "internal/platform/form/validator.hpp"

namespace blog::validate {

// The message map of a form page: one Russian message per failure, under its key
// ("ArticleForm.Title"), the rule's text from the translator with the label in place of
// "{0}", for max the counted limit ("255 символов") in place of "{1}", and the first
// character upper-cased. No failures give an empty map.
std::map<std::string, std::string> FormatValidateErrors(
    std::span<const platform::form::Failure> failures, const platform::form::Translator& tr);

}  // namespace blog::validate
