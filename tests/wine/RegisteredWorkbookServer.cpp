/*
 * Loads the workbook server library from a POSIX path turned into a Wine drive Z: path, hands it
 * the journal path through a process environment variable, then calls its DllRegisterServer
 * export. The destructor undoes these steps in reverse order. Entry yields null when the library
 * failed to load, so a missing library just leaves registered_ false.
 */
#include "RegisteredWorkbookServer.h"

#include <windows.h>

namespace quorvan::test {

namespace {

using EntryPoint = HRESULT(STDAPICALLTYPE*)();

EntryPoint Entry(void* module, const char* name) {
  return module == nullptr ? nullptr
                           : reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(
                                 GetProcAddress(static_cast<HMODULE>(module), name)));
}

}  // namespace

RegisteredWorkbookServer::RegisteredWorkbookServer(const std::string& journal) {
  // The build names the library by its POSIX path; Wine's drive Z: is the root.
  std::string path = "Z:";
  // Each '/' becomes '\' after the "Z:" prefix, so a built path such as /opt/build/server.dll is
  // loaded as Z:\opt\build\server.dll.
  for (const char* c = QUORVAN_WORKBOOK_SERVER; *c != '\0'; ++c)
    path.push_back(*c == '/' ? '\\' : *c);
  module_ = LoadLibraryA(path.c_str());
  SetEnvironmentVariableA("QUORVAN_WORKBOOK_JOURNAL", journal.c_str());
  const EntryPoint registerServer = Entry(module_, "DllRegisterServer");
  registered_ = registerServer != nullptr && SUCCEEDED(registerServer());
}

RegisteredWorkbookServer::~RegisteredWorkbookServer() {
  Unregister();
  SetEnvironmentVariableA("QUORVAN_WORKBOOK_JOURNAL", nullptr);
  if (module_ != nullptr) FreeLibrary(static_cast<HMODULE>(module_));
}

bool RegisteredWorkbookServer::Unregister() {
  const EntryPoint unregisterServer = Entry(module_, "DllUnregisterServer");
  const bool done = unregisterServer != nullptr && SUCCEEDED(unregisterServer());
  if (done) registered_ = false;
  return done;
}

}  // namespace quorvan::test
