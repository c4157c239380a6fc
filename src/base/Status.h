#pragma once
// "Failed, and why" for the operations outside the engine's result codes
// (base/Result.h): setting up drives and folders, checking a setting, reading
// the registration script. A Status is either ok or a failure with a sentence
// for the user; it is [[nodiscard]], so a failure cannot be dropped unread.
//
//   Status made = EnsureCatalogFolder(folder);
//   if (!made.ok()) err << made.message();

#include <string>
#include <utility>

namespace quorvan {

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  static Status Ok() { return Status(); }
  // Failure; `message` says why, as one sentence for the user.
  static Status Error(std::string message) { return Status(std::move(message)); }

  bool ok() const { return !failed_; }
  // Why it failed; empty when ok.
  const std::string& message() const { return message_; }

 private:
  explicit Status(std::string message) : failed_(true), message_(std::move(message)) {}

  bool failed_ = false;
  std::string message_;
};

}  // namespace quorvan
