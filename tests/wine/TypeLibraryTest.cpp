// The type library inside quorvan.dll, loaded from the library file as a
// script host would: every entry with its identifier, name, help string,
// flags, and for interfaces the methods with their dispatch identifiers,
// vtable slots, parameter names and directions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComTestSupport.h"

namespace quorvan::test {
namespace {

// Masks compared with each parameter's wParamFlags. kOutRetval holds both the out and retval bits,
// so a parameter matches it only when both are set.
enum : unsigned short { kIn = PARAMFLAG_FIN, kOutRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL };

struct Param {
  const wchar_t* name;
  unsigned short flags;
};
// The id is the expected memid. The params are in declaration order and include the trailing [out,
// retval] parameter, which ExpectMethods drops for the dispatch view.
struct Method {
  const wchar_t* name;
  MEMBERID id;
  std::vector<Param> params;
};

// The order matters: ExpectMethods pairs entries with the filtered FUNCDESCs by position and
// derives each vtable slot from that position.
const std::vector<Method> kEngineMethods = {
    {L"init", 1, {{L"fLoad", kIn}}},
    {L"index", 2, {}},
    {L"InitSearch", 3, {{L"szWords", kIn}, {L"fAllWordsFound", kOutRetval}}},
    {L"ExecuteSearch", 4, {{L"plResultSize", kOutRetval}}},
    {L"GetWrongSearchWord", 5, {{L"szWord", kOutRetval}}},
    {L"InitSearchEx",
     6,
     {{L"szWords", kIn},
      {L"szWhere", kIn},
      {L"lDistance", kIn},
      {L"bMaxDistance", kIn},
      {L"nOp", kIn},
      {L"nDays", kIn},
      {L"nStatus", kOutRetval}}},
    {L"CreateHTMLString", 7, {{L"nPageNo", kIn}, {L"szOutput", kOutRetval}}},
};
// The ids are numbered separately from IEngine's. For example, index has id 3 here but 2 in
// kEngineMethods.
const std::vector<Method> kScriptingMethods = {
    {L"InitSearch", 1, {{L"szWords", kIn}, {L"fAllWordsFound", kOutRetval}}},
    {L"ExecuteSearch", 2, {{L"plResultSize", kOutRetval}}},
    {L"index", 3, {}},
    {L"GetWrongSearchWord", 4, {{L"szWords", kOutRetval}}},
    {L"InitSearchEx",
     5,
     {{L"szWords", kIn},
      {L"szWhere", kIn},
      {L"lDistance", kIn},
      {L"bMaxDistance", kIn},
      {L"nOp", kIn},
      {L"nDays", kIn},
      {L"nStatus", kOutRetval}}},
    {L"CreateHTMLString", 6, {{L"nPageNo", kIn}, {L"pszOutput", kOutRetval}}},
    {L"GetProfileKey", 7, {{L"szSection", kIn}, {L"szKey", kIn}, {L"szValue", kOutRetval}}},
    {L"SetProfileKey", 8, {{L"szSection", kIn}, {L"szKey", kIn}, {L"szValue", kIn}}},
    {L"GetFirstProfileKey", 9, {{L"szSection", kIn}, {L"szKey", kOutRetval}}},
    {L"GetNextProfileKey", 10, {{L"szKey", kOutRetval}}},
    {L"EditDocument", 11, {{L"szDocument", kIn}}},
};
const std::vector<Method> kEventHandlerMethods = {
    {L"Advise", 1, {{L"pUnk", kIn}}},
    {L"Unadvise", 2, {{L"pUnk", kIn}}},
};
const std::vector<Method> kEngineEvents = {
    {L"OnFilesCompiled", 1, {{L"CurrentFileNo", kIn}}},
    {L"OnFilesFound", 2, {{L"FilesFound", kIn}}},
};

// The HRESULT of CLSIDFromString is not checked, so a parse failure shows up only through the
// lookups that use the returned GUID.
GUID Guid(const wchar_t* text) {
  GUID g{};
  CLSIDFromString(const_cast<LPOLESTR>(text), &g);
  return g;
}

// Takes ownership of the BSTR by copying it and then freeing it, so each BSTR received must pass
// through here exactly once. A null BSTR yields an empty string.
std::wstring Take(BSTR text) {
  std::wstring out = text != nullptr ? std::wstring(text) : L"";
  SysFreeString(text);
  return out;
}

// Each test gets its own ITypeLib, loaded from the component library's file. REGKIND_NONE loads it
// without registering it.
class TypeLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ComponentLibrary::Get().module, nullptr);
    ASSERT_EQ(LoadTypeLibEx(ComponentLibrary::Get().path.c_str(), REGKIND_NONE, &lib_), S_OK);
  }
  void TearDown() override {
    // SetUp can stop before lib_ is assigned, so TearDown must tolerate null.
    if (lib_ != nullptr) lib_->Release();
  }

  // Name and help string of an entry.
  static void ExpectDoc(ITypeInfo* info, MEMBERID id, const wchar_t* name, const wchar_t* help) {
    BSTR n = nullptr;
    BSTR h = nullptr;
    ASSERT_EQ(info->GetDocumentation(id, &n, &h, nullptr, nullptr), S_OK);
    EXPECT_EQ(Take(n), name);
    // A null help skips the comparison, but the BSTR is still freed.
    if (help != nullptr)
      EXPECT_EQ(Take(h), help);
    else
      SysFreeString(h);
  }

  // The methods of `info` after the inherited ones: names, ids, slots, parameters.
  static void ExpectMethods(ITypeInfo* info, const std::vector<Method>& methods, bool vtable) {
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    // Only the count is needed, so the attribute block is released at once.
    const UINT total = attr->cFuncs;
    info->ReleaseTypeAttr(attr);
    // The dispatch view of a dual interface also lists IDispatch's methods first.
    std::vector<FUNCDESC*> own;
    // Kept FUNCDESCs stay held until the pairing loop below releases them. The rest are released
    // here.
    for (UINT i = 0; i < total; ++i) {
      FUNCDESC* f = nullptr;
      ASSERT_EQ(info->GetFuncDesc(i, &f), S_OK);
      if (f->memid >= 1 && f->memid <= 100)
        own.push_back(f);
      else
        info->ReleaseFuncDesc(f);
    }
    // An ASSERT is used because the pairing below indexes methods by the position in own.
    ASSERT_EQ(own.size(), methods.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
      // A copy, so that pop_back leaves the shared table intact.
      Method m = methods[i];
      // The dispatch view hands the [out, retval] parameter back as the result.
      if (!vtable && !m.params.empty() && m.params.back().flags == kOutRetval) m.params.pop_back();
      FUNCDESC* f = own[i];
      SCOPED_TRACE(m.name);
      EXPECT_EQ(f->memid, m.id);
      if (vtable) {
        // The first seven slots hold IUnknown's three and IDispatch's four methods. On a 64-bit
        // build the first own method sits at 56 and the second at 64.
        EXPECT_EQ(f->oVft, static_cast<SHORT>((7 + i) * sizeof(void*)));  // after IDispatch
        EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_HRESULT);
      }
      // Must hold before the parameter loop reads lprgelemdescParam up to m.params.size().
      ASSERT_EQ(f->cParams, static_cast<SHORT>(m.params.size()));
      // 16 is enough room: the longest table entry, InitSearchEx, needs 8 names.
      BSTR names[16] = {};
      UINT got = 0;
      ASSERT_EQ(info->GetNames(f->memid, names, 16, &got), S_OK);
      ASSERT_EQ(got, m.params.size() + 1);
      EXPECT_EQ(Take(names[0]), m.name);
      for (std::size_t p = 0; p < m.params.size(); ++p) {
        EXPECT_EQ(Take(names[p + 1]), m.params[p].name);
        // The mask keeps only the in, out and retval bits, so any other parameter flags do not
        // affect the comparison.
        EXPECT_EQ(f->lprgelemdescParam[p].paramdesc.wParamFlags & (kIn | kOutRetval),
                  m.params[p].flags);
      }
      info->ReleaseFuncDesc(f);
    }
  }

  // The entry `guid`, checked for its kind, name and help string; *flags
  // gets its type flags and *implemented the number of implemented types.
  ITypeInfo* Entry(const wchar_t* guid, TYPEKIND kind, const wchar_t* name, const wchar_t* help,
                   WORD* flags, UINT* implemented = nullptr) {
    ITypeInfo* info = nullptr;
    // EXPECT rather than ASSERT, because this returns a value. On failure it returns null, and the
    // caller asserts on that.
    EXPECT_EQ(lib_->GetTypeInfoOfGuid(Guid(guid), &info), S_OK);
    if (info == nullptr) return nullptr;
    TYPEATTR* a = nullptr;
    EXPECT_EQ(info->GetTypeAttr(&a), S_OK);
    // *flags and *implemented are written only when the attributes were retrieved, so callers
    // initialise them.
    if (a != nullptr) {
      EXPECT_EQ(a->typekind, kind);
      *flags = a->wTypeFlags;
      if (implemented != nullptr) *implemented = a->cImplTypes;
      info->ReleaseTypeAttr(a);
    }
    ExpectDoc(info, MEMBERID_NIL, name, help);
    // The caller owns this reference and must Release it.
    return info;
  }

  // Owned by the fixture and released in TearDown.
  ITypeLib* lib_ = nullptr;
};

TEST_F(TypeLibraryTest, LibraryAndInterfaces) {
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib_->GetLibAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, Guid(L"{6EF403FC-FAB4-46EB-A129-C03877B7219C}")));
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  lib_->ReleaseTLibAttr(attr);
  BSTR name = nullptr;
  BSTR help = nullptr;
  // Index -1 asks for the library's own name and help string.
  ASSERT_EQ(lib_->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
  EXPECT_EQ(Take(name), L"QUORVANLib");
  EXPECT_EQ(Take(help), L"quorvan 1.0 Type Library");
  // Eight is the three dual interfaces, two dispinterfaces and three classes checked below. The
  // vtable views are reached through GetRefTypeInfo.
  EXPECT_EQ(lib_->GetTypeInfoCount(), 8u);

  struct InterfaceEntry {
    const wchar_t* guid;
    const wchar_t* name;
    const wchar_t* help;
    const std::vector<Method>* methods;  // null: none
  };
  const InterfaceEntry kDuals[] = {
      {L"{CDFBB68B-DEF0-4EFE-BC7C-24582B6EC1EB}", L"IEngine", L"IEngine Interface",
       &kEngineMethods},
      {L"{ED87A02D-CCB2-4116-A2F8-25F762E9FFAA}", L"IScripting", L"IScripting Interface",
       &kScriptingMethods},
      {L"{8F403629-71E8-4EFC-A2D8-C1FA2D48DBAB}", L"IEventHandler", L"IEventHandler Interface",
       &kEventHandlerMethods},
  };
  for (const auto& d : kDuals) {
    SCOPED_TRACE(d.name);
    WORD flags = 0;
    // Looked up by GUID, a dual interface comes back as its dispatch view (TKIND_DISPATCH).
    ITypeInfo* dispatch = Entry(d.guid, TKIND_DISPATCH, d.name, d.help, &flags);
    ASSERT_NE(dispatch, nullptr);
    EXPECT_EQ(flags & (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE),
              TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE);
    ExpectMethods(dispatch, *d.methods, false);

    // The vtable view: derives from IDispatch, slots in table order.
    HREFTYPE ref = 0;
    // Index -1 on a dual's dispatch view gives the paired vtable view.
    ASSERT_EQ(dispatch->GetRefTypeOfImplType(-1, &ref), S_OK);
    ITypeInfo* vtable = nullptr;
    ASSERT_EQ(dispatch->GetRefTypeInfo(ref, &vtable), S_OK);
    TYPEATTR* a = nullptr;
    ASSERT_EQ(vtable->GetTypeAttr(&a), S_OK);
    EXPECT_EQ(a->typekind, TKIND_INTERFACE);
    EXPECT_EQ(a->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION),
              TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION);
    // Example: IEngine has 7 methods, so 14 pointer-sized slots, which is 112 bytes on a 64-bit
    // build.
    EXPECT_EQ(a->cbSizeVft, static_cast<WORD>((7 + d.methods->size()) * sizeof(void*)));
    vtable->ReleaseTypeAttr(a);
    // Implemented type 0 of the vtable view is its base interface.
    ASSERT_EQ(vtable->GetRefTypeOfImplType(0, &ref), S_OK);
    ITypeInfo* base = nullptr;
    ASSERT_EQ(vtable->GetRefTypeInfo(ref, &base), S_OK);
    ExpectDoc(base, MEMBERID_NIL, L"IDispatch", nullptr);
    base->Release();
    ExpectMethods(vtable, *d.methods, true);
    vtable->Release();
    dispatch->Release();
  }

  const InterfaceEntry kDispinterfaces[] = {
      {L"{03F00B01-EF98-446B-A175-02D1C8EB5326}", L"_IEngineEvents", L"_IEngineEvents Interface",
       &kEngineEvents},
      {L"{3CC25503-26E4-41F0-B2B1-9C38F68CCCFE}", L"_IScriptingEvents",
       L"_IScriptingEvents Interface", nullptr},
  };
  for (const auto& d : kDispinterfaces) {
    SCOPED_TRACE(d.name);
    WORD flags = 0;
    ITypeInfo* info = Entry(d.guid, TKIND_DISPATCH, d.name, d.help, &flags);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(flags & TYPEFLAG_FDUAL, 0);
    // Stands in for a null methods pointer, so _IScriptingEvents must have no members with ids 1
    // to 100.
    static const std::vector<Method> kNone;
    ExpectMethods(info, d.methods != nullptr ? *d.methods : kNone, false);
    info->Release();
  }
}

TEST_F(TypeLibraryTest, Classes) {
  const struct {
    const wchar_t* guid;
    const wchar_t* name;
    const wchar_t* help;
    const wchar_t* defaultInterface;
    const wchar_t* defaultSource;  // null: none
  } kClasses[] = {
      {L"{1ABFCAA1-73CF-4C8C-90E2-95E1CCDA2268}", L"Engine", L"Engine Class", L"IEngine",
       L"_IEngineEvents"},
      {L"{5E4FA25C-ED20-453F-8326-4E8E887C5B85}", L"Scripting", L"QuorVan Scripting Object",
       L"IScripting", L"_IScriptingEvents"},
      {L"{E19E97F1-7D0C-4911-B257-98A3273F5BBF}", L"EventHandler", L"EventHandler Class",
       L"IEventHandler", nullptr},
  };
  for (const auto& c : kClasses) {
    SCOPED_TRACE(c.name);
    WORD flags = 0;
    UINT implemented = 0;
    ITypeInfo* info = Entry(c.guid, TKIND_COCLASS, c.name, c.help, &flags, &implemented);
    ASSERT_NE(info, nullptr);
    // Each class must have the creatable flag.
    EXPECT_NE(flags & TYPEFLAG_FCANCREATE, 0);
    std::wstring defaultInterface;
    std::wstring defaultSource;
    // Every implemented type must be either the plain default or the default source. Any other
    // flag combination fails the test below.
    for (UINT i = 0; i < implemented; ++i) {
      INT flags = 0;
      HREFTYPE ref = 0;
      ITypeInfo* impl = nullptr;
      ASSERT_EQ(info->GetImplTypeFlags(i, &flags), S_OK);
      ASSERT_EQ(info->GetRefTypeOfImplType(i, &ref), S_OK);
      ASSERT_EQ(info->GetRefTypeInfo(ref, &impl), S_OK);
      BSTR name = nullptr;
      impl->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
      if (flags == IMPLTYPEFLAG_FDEFAULT)
        defaultInterface = Take(name);
      else if (flags == (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE))
        defaultSource = Take(name);
      else
        ADD_FAILURE() << "unexpected implemented type " << Take(name).size();
      impl->Release();
    }
    EXPECT_EQ(defaultInterface, c.defaultInterface);
    // A class without a source interface leaves defaultSource empty.
    EXPECT_EQ(defaultSource, c.defaultSource != nullptr ? c.defaultSource : L"");
    info->Release();
  }
}

}  // namespace
}  // namespace quorvan::test
