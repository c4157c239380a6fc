#pragma once
// A second process holding the catalog of the test's settings: `program` is
// the catalog holder (tests/core/holder), which initialises an engine with
// Init(load), reports the result in TAG.txt beside the settings file and
// holds the catalog until it is released.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Result.h"
#include "common/PollUntil.h"
#include "common/TestEnv.h"

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#endif

namespace quorvan::test {

class CatalogHolder {
 public:
  CatalogHolder(TestEnv& env, std::string program, bool load, const char* tag)
      : env_(env), tag_(tag) {
#ifdef _WIN32
    // Under Wine the build tree is reached through drive Z:, the host's root.
    if (!program.empty() && program[0] == '/') {
      for (char& c : program) c = c == '/' ? '\\' : c;
      program = "Z:" + program;
    }
#endif
    env_.Remove(tag_ + ".txt");
    const std::string command = program + (load ? " 1 " : " 0 ") + tag_;
    pipe_ = popen(command.c_str(), "w");
  }
  ~CatalogHolder() { Release(); }
  CatalogHolder(const CatalogHolder&) = delete;
  CatalogHolder& operator=(const CatalogHolder&) = delete;

  // The holder's Init result; 1 when it did not answer within the hang bound.
  Result InitResult() {
    if (pipe_ == nullptr) return 1;
    Result result = 1;
    PollUntil([&] {
      if (!env_.Exists(tag_ + ".txt")) return false;
      const std::string text = env_.ReadFile(tag_ + ".txt");
      if (text.find('\n') == std::string::npos) return false;  // not written whole yet
      result = static_cast<Result>(std::strtol(text.c_str(), nullptr, 10));
      return true;
    });
    return result;
  }

  // Lets the holder end; its exit status (0 when it ran as planned).
  int Release() {
    if (pipe_ == nullptr) return -1;
    std::fputs("\n", pipe_);
    std::fflush(pipe_);
    const int status = pclose(pipe_);
    pipe_ = nullptr;
    return status;
  }

 private:
  TestEnv& env_;
  std::string tag_;
  std::FILE* pipe_ = nullptr;
};

}  // namespace quorvan::test
