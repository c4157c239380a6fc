#pragma once
// The automation seam: an object reached through a dispatch interface by
// fixed dispatch identifiers, and the variants that travel to and from it.
// The spreadsheet filter speaks only this interface. On Windows an AutoObject
// wraps a real IDispatch (StartAutomationServer starts the server registered
// under a ProgID); elsewhere the caller supplies objects of its own that
// keep the same members and DISPIDs.
//
// Objects are shared: each holder keeps its reference (the COM reference is
// released when the last holder lets go). Used on one thread: the thread
// that started the server.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvan::platform {

class AutoObject;

// A variant of the kinds the filter sends and receives. Other kinds a server
// may return arrive as Unsupported, which no conversion accepts.
struct AutoValue {
  enum class Type { Empty, Int32, Boolean, Double, Date, String, Error, Object, Unsupported };
  Type type = Type::Empty;
  std::int32_t int32 = 0;
  bool boolean = false;
  double number = 0;        // Double, Date (an OLE date)
  std::uint32_t error = 0;  // Error: its status code
  std::u16string string;    // String (UTF-16)
  std::shared_ptr<AutoObject> object;

  static AutoValue Int(std::int32_t v) {
    AutoValue a;
    a.type = Type::Int32;
    a.int32 = v;
    return a;
  }
  static AutoValue Bool(bool v) {
    AutoValue a;
    a.type = Type::Boolean;
    a.boolean = v;
    return a;
  }
  static AutoValue Text(std::u16string v) {
    AutoValue a;
    a.type = Type::String;
    a.string = std::move(v);
    return a;
  }
  static AutoValue ErrorCode(std::uint32_t v) {
    AutoValue a;
    a.type = Type::Error;
    a.error = v;
    return a;
  }
  // An optional argument left out: the error variant "parameter not found".
  static AutoValue NotGiven() { return ErrorCode(0x80020004u); }
};

enum class InvokeKind { PropertyGet, Method };

// Status codes of Invoke (HRESULT values).
inline constexpr std::int32_t kAutoOk = 0;
inline constexpr std::int32_t kAutoMemberNotFound = static_cast<std::int32_t>(0x80020003u);
inline constexpr std::int32_t kAutoTypeMismatch = static_cast<std::int32_t>(0x80020005u);
inline constexpr std::int32_t kAutoException = static_cast<std::int32_t>(0x80020009u);
inline constexpr std::int32_t kAutoBadParamCount = static_cast<std::int32_t>(0x8002000Eu);
inline constexpr std::int32_t kAutoBadIndex = static_cast<std::int32_t>(0x8002000Bu);

class AutoObject {
 public:
  virtual ~AutoObject() = default;
  // Calls member `dispid` with `args` in their natural order (the first
  // argument first). Returns kAutoOk with `result` set, or a failure status
  // (result then Empty).
  virtual std::int32_t Invoke(std::int32_t dispid, InvokeKind kind,
                              const std::vector<AutoValue>& args, AutoValue& result) = 0;
  // The description of the error the last call that returned kAutoException
  // raised, in the server's words; empty when the server gave none.
  virtual std::string LastExceptionText() const { return {}; }
};

// Resolves `progId` to its class, creates the object with every class
// context allowed asking for its basic interface, puts it into the running
// state and takes its dispatch interface. Null when the ProgID is unknown or
// a step fails; always null where there is no registry of servers (POSIX).
std::shared_ptr<AutoObject> StartAutomationServer(const char* progId);

// The automation runtime's standard conversion of `value` to a string (no
// flags, the user's default locale). False when it cannot be converted
// (errors, objects, unsupported kinds). On POSIX the renderings of
// base/VariantText.h in the US English locale.
bool ChangeTypeToString(const AutoValue& value, std::u16string& text);

}  // namespace quorvan::platform
