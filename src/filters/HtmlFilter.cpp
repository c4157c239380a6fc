#include "filters/HtmlFilter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "base/Ascii.h"
#include "base/TextDecoder.h"
#include "filters/TextModeReader.h"

namespace quorvan {

namespace {

// A page declares its charset within its first 1024 bytes, or not at all.
constexpr std::size_t kCharsetWindow = 1024;

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The label after "charset" at `at` in a lower-case tag: "charset", blanks,
// '=', blanks, an optional quote, then the name. Empty when no '=' follows.
std::string_view CharsetLabelAt(std::string_view tag, std::size_t at) {
  at += std::string_view("charset").size();
  while (at < tag.size() && IsHtmlSpace(tag[at])) ++at;
  if (at == tag.size() || tag[at] != '=') return {};
  ++at;
  while (at < tag.size() && IsHtmlSpace(tag[at])) ++at;
  if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) ++at;
  std::size_t end = at;
  while (end < tag.size() && !IsHtmlSpace(tag[end]) &&
         std::string_view("\"';>/").find(tag[end]) == std::string_view::npos) {
    ++end;
  }
  return tag.substr(at, end - at);
}

}  // namespace

std::string HtmlFilter::DeclaredCharset(std::string_view head) {
  std::string page(head.substr(0, kCharsetWindow));
  for (char& c : page) c = FoldAscii(c);
  const std::string_view text(page);
  for (std::size_t meta = text.find("<meta"); meta != std::string_view::npos;
       meta = text.find("<meta", meta + 1)) {
    const std::string_view tag = text.substr(meta, text.find('>', meta) - meta);
    for (std::size_t at = tag.find("charset"); at != std::string_view::npos;
         at = tag.find("charset", at + 1)) {
      const std::string_view label = CharsetLabelAt(tag, at);
      if (!label.empty()) return std::string(label);
    }
  }
  return "";
}

bool HtmlFilter::DecodesPage(std::string_view head) {
  if (TextDecoder::EncodingOfMark(reinterpret_cast<const unsigned char*>(head.data()),
                                  head.size()) != TextDecoder::Encoding::kUndecided) {
    return true;
  }
  const std::string label = DeclaredCharset(head);
  return label.empty() || IsUnicodeLabel(label);
}

bool HtmlFilter::IsUnicodeLabel(std::string_view label) {
  // A page that names any other encoding is not in UTF-8: its bytes are kept,
  // as the catalog took them before Unicode text was read.
  return label.rfind("utf-8", 0) == 0 || label.rfind("utf8", 0) == 0 ||
         label.rfind("utf-16", 0) == 0 || label.find("unicode") != std::string_view::npos;
}

HtmlFilter::HtmlFilter() : decodesUnicode_(ReadsUnicodeText()) {}

std::int32_t HtmlFilter::Open(const char* path, std::uint32_t, std::uint32_t sizeLow) {
  length_ = 0;
  markup_.Restart();
  // A document removed or locked since it was listed is skipped rather than
  // counted as an indexed document without words.
  SetReadProblem({});
  TextModeReader reader;
  if (!reader.Open(path)) {
    SetOpenFailure(OpenFailure::Unreadable);
    SetReadProblem("HTML reader: the file cannot be opened");
    return 1;
  }
  if (decodesUnicode_) {
    char head[kCharsetWindow];
    const std::size_t got = reader.PeekRaw(reinterpret_cast<unsigned char*>(head), sizeof head);
    reader.DecodeUnicode(DecodesPage(std::string_view(head, got)));
  }
  if (sizeLow >= capacity_) {  // room for sizeLow bytes and a spare one
    buffer_.reset();
    capacity_ = 0;
    std::uint64_t wanted = std::uint64_t{sizeLow} + 1;
    buffer_.reset(new (std::nothrow) char[wanted]);
    if (!buffer_) {
      SetOpenFailure(OpenFailure::Unreadable);
      SetReadProblem("HTML reader: no memory for the whole document");
      return 1;
    }
    capacity_ = wanted;
  }
  std::uint32_t got = 0;
  while (got < sizeLow) {
    std::size_t n = reader.Read(buffer_.get() + got, sizeLow - got);
    if (n == 0) break;
    got += static_cast<std::uint32_t>(n);
  }
  length_ = got;
  return 0;
}

std::int32_t HtmlFilter::Read(char* out, std::int32_t maxBytes) {
  return markup_.Read(reinterpret_cast<const unsigned char*>(buffer_.get()), length_, out,
                      maxBytes);
}

}  // namespace quorvan
