/*
 * Turns a status number into text by searching a constant table, and falls back to a text holding
 * the number itself.
 */
#include "messages/form/status.h"

#include <algorithm>
#include <utility>

#include "frame/base/flags.h"

namespace tarnwell {
namespace {

// A new FormStatus value needs a row here; a value 7 without one would read "error number 7".
constexpr std::pair<FormStatus, const char*> status_texts[] = {
    {FormStatus::ok, "ok"},
    {FormStatus::parsing_error, "form parsing error"},
    {FormStatus::merging_error, "form merging error"},
    {FormStatus::signing_error, "form signing error"},
    {FormStatus::signature_not_required, "signature not required"},
    {FormStatus::signature_failure, "form signature failure"},
    {FormStatus::not_signed, "form not signed"},
};

}  // namespace

std::string FORM_get_error_string(int status) {
  const auto found =
      std::ranges::find(status_texts, status, [](const auto& row) { return number_of(row.first); });
  if (found != std::end(status_texts)) return found->second;
  return "error number " + std::to_string(status);
}

}  // namespace tarnwell
