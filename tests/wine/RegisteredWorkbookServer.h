#pragma once
// Registers the stand-in spreadsheet application (WorkbookServer.cpp) as
// "Excel.Application" for the life of this object, and points its journal
// at a file of the caller's: the server appends "start", "open <path>",
// "close" and "quit" as it is driven. The registration is removed by
// Unregister or at the latest by the destructor. Windows only.

#include <string>

namespace quorvan::test {

class RegisteredWorkbookServer {
 public:
  // `journal`: the Windows path of the journal file (created by the server).
  explicit RegisteredWorkbookServer(const std::string& journal);
  ~RegisteredWorkbookServer();
  RegisteredWorkbookServer(const RegisteredWorkbookServer&) = delete;
  RegisteredWorkbookServer& operator=(const RegisteredWorkbookServer&) = delete;

  // False when the library could not be loaded or registered.
  bool registered() const { return registered_; }
  // Removes the registration; the library stays loaded (COM may still hold it).
  bool Unregister();

 private:
  void* module_ = nullptr;
  bool registered_ = false;
};

}  // namespace quorvan::test
