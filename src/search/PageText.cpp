/*
 * Builds the HTML text of one result page from a PageInput alone. RenderResultPage first works out
 * which rows fall on the requested page. It then adds, in order, the header with the query words,
 * the statistics bar, one AddHitBlock row per hit, the page navigation and the footer. Every piece
 * goes through PageBuilder, so a piece that cannot get memory is dropped while the rest still
 * appear. Paths reach the markup only through AddEscaped, or through AddScriptPath for the script
 * argument.
 */
#include "search/PageText.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

namespace quorvan {

namespace {

// Used whenever the input's hitsPerPage is below 1.
constexpr std::int32_t kDefaultHitsPerPage = 200;

// The page text. A piece that cannot be added for want of memory is left out
// and assembly goes on with the next one.
class PageBuilder {
 public:
  void Add(std::string_view piece) {
    try {
      text_.append(piece);
    } catch (const std::bad_alloc&) {
    }
  }

  // Adds printf-formatted text (numbers only; never longer than the scratch buffer).
  __attribute__((format(printf, 2, 3))) void Format(const char* format, ...) {
    char scratch[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole text would have had, which can exceed the buffer. The
    // min below keeps only the bytes actually written, less the terminator: a 1,100-character
    // result keeps 1,023.
    const int length = std::vsnprintf(scratch, sizeof(scratch), format, args);
    va_end(args);
    // A negative length (a formatting error) or an empty result adds nothing.
    if (length > 0)
      Add(std::string_view(scratch, std::min<std::size_t>(length, sizeof(scratch) - 1)));
  }

  // Adds `text` with &, <, > and " written as character references.
  void AddEscaped(std::string_view text) {
    // plain marks the start of the run of ordinary characters not yet added. Each special
    // character first adds that run, then its reference.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char* reference = nullptr;
      switch (text[i]) {
        case '&': reference = "&amp;"; break;
        case '<': reference = "&lt;"; break;
        case '>': reference = "&gt;"; break;
        case '"': reference = "&quot;"; break;
        // Ordinary characters simply stay in the pending run.
        default: continue;
      }
      Add(text.substr(plain, i - plain));
      Add(reference);
      plain = i + 1;
    }
    // Adds the tail after the last special character, or the whole text when it has none.
    Add(text.substr(plain));
  }

  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// A path as the argument of the script call EditDocument('...'): forward
// slashes, a backslash before each single quote, then the markup references.
void AddScriptPath(PageBuilder& page, std::string_view path) {
  std::string argument;
  try {
    // Leaves room for a few added backslashes; more of them only grow the string.
    argument.reserve(path.size() + 8);
    for (char ch : path) {
      // Every backslash turns into a forward slash, so the only backslashes left are the ones
      // added before quotes. For example, C:\a'b becomes C:/a\'b.
      if (ch == '\\') {
        argument.push_back('/');
      } else {
        if (ch == '\'') argument.push_back('\\');
        argument.push_back(ch);
      }
    }
  } catch (const std::bad_alloc&) {
    // Without memory the path is left out entirely, so the page gets EditDocument('') rather than
    // a partial path.
    return;
  }
  // Markup escaping comes last because the attribute value is decoded before the script sees it,
  // so &, <, > and " reach the script unchanged.
  page.AddEscaped(argument);
}

void AddHitBlock(PageBuilder& page, const PageInput& input, const SearchResult& hit) {
  // A hit without a path renders with an empty link and an empty edit argument.
  const char* path = hit.path != nullptr ? hit.path : "";
  page.Add("<tr><TD width=25>&nbsp;</TD>");
  page.Add("<td>");
  page.Add("<font face=\"Verdana\"><a href=\"");
  page.AddEscaped(path);
  page.Add("\" target=_blank>");
  page.AddEscaped(path);
  page.Add("</a>");
  page.Add("</font> <font face=\"Verdana\" size=\"-1\"><br>");
  // A hit without a record shows no excerpt and a word count of 0.
  page.Add(hit.record != nullptr ? std::string_view(hit.record->excerpt) : std::string_view());
  page.Add("....</font><br>");
  page.Add("<font color=\"#555555\" face=\"Verdana\" size=\"-1\">Words in document: ");
  page.Format("%u --- Search statistics:", hit.record != nullptr ? hit.record->wordCount : 0u);
  // counts is indexed by query position, so excluded words are skipped rather than compacted;
  // words beyond kMaxQueryWords are not listed.
  for (std::size_t k = 0; k < input.words.size() && k < kMaxQueryWords; ++k) {
    if (input.words[k].excluded) continue;
    page.Add(input.words[k].text);
    page.Format("(%u) ", hit.counts[k]);
  }
  page.Add(
      " - <input type=\"button\" name=\"Edit\" value=\"Edit\" style=\"color: #000000; "
      "font-family:  verdana, arial, sans-serif ; font-weight: bold; font-size: 8px; "
      "background-color: #99CCFF;\" onclick=\"EditDocument('");
  AddScriptPath(page, path);
  page.Add("')\" >");
  page.Add("</font>");
  page.Add("</td>");
  page.Add("</tr>");
}

}  // namespace

std::string RenderResultPage(const PageInput& input, std::int32_t pageNo) {
  // Page numbers below 1 show page 1.
  const std::int32_t p = pageNo < 1 ? 1 : pageNo;
  const std::uint32_t n = static_cast<std::uint32_t>(input.hits.size());
  const std::uint32_t h =
      static_cast<std::uint32_t>(input.hitsPerPage >= 1 ? input.hitsPerPage : kDefaultHitsPerPage);

  // Formed in 64 bits so that no page number wraps around to an earlier page;
  // with no hits, first and last are "before the first" and show as 0.
  std::uint64_t first = std::uint64_t{h} * static_cast<std::uint64_t>(p - 1);
  if (first >= n) first = std::uint64_t{n} - 1;  // n = 0: all ones, shown as 0
  // For example, 450 hits at 200 per page on page 9: first, 1600, is cut to 449 and last, 648, to
  // 449, so the page shows 450 - 450.
  std::uint64_t last = first + h - 1;
  if (last >= n) last = std::uint64_t{n} - 1;
  const auto shownFirst = static_cast<std::uint32_t>(first + 1);
  const auto shownLast = static_cast<std::uint32_t>(last + 1);
  // Ceiling division: 450 hits at 200 per page give 2, then 3 pages, while 400 hits give exactly
  // 2. No hits give 0 pages and no navigation.
  std::uint32_t pages = n / h;
  if (std::uint64_t{pages} * h < n) pages += 1;
  // Kept signed and wide so it compares directly with p and the loop counter q.
  const std::int64_t pageCount = pages;

  PageBuilder page;
  page.Add(
      "<table BGCOLOR=\"#FFFFFF\" width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">");
  page.Add("<TBODY><tr> ");
  page.Add("<td colSpan=3> ");
  page.Add("<TABLE cellSpacing=0 cellPadding=5 width=\"95%\" border=0> ");
  page.Add("<TBODY> ");
  page.Add("<TR> ");
  page.Add("<TD><FONT face=Verdana size=-1>You searched for :<B> ");
  // Excluded words are listed too, told apart only by their colour.
  for (const PageQueryWord& word : input.words) {
    page.Add(word.excluded ? "<font color=\"#660000\">" : "<font color=\"#006600\">");
    page.Add(word.text != nullptr ? word.text : "");
    page.Add("</font> ");
  }
  page.Add("</b></font></TD></TR></TBODY></TABLE></TD></TR> ");

  page.Add("<TR> ");
  page.Add("<td colSpan=3> ");
  page.Add("<TABLE height=20 cellSpacing=0 cellPadding=2 width=\"85%\" border=0>");
  page.Add("<TBODY>");
  page.Add("<TR>");
  page.Add("<TD width=25 bgColor=#ffffff>&nbsp;</TD>");
  page.Add("<TD bgColor=#4682b4><FONT face=Verdana color=#ffffff ");
  page.Add("size=-1>Documents found :<B> ");
  page.Format("%u", n);
  page.Add("</B></FONT></TD>");
  page.Add("<TD bgColor=#4682b4><FONT face=Verdana color=#ffffff ");
  page.Add("size=-1>Documents shown :<B> ");
  page.Format("%u - %u", shownFirst, shownLast);
  page.Add("</B></FONT></TD>");
  page.Add("<TD bgColor=#4682b4><FONT face=Verdana color=#ffffff size=-1>Search ");
  page.Add("time: ");
  // searchTimeMs is shown as seconds with three decimals, so 1234 becomes 1.234.
  page.Format("%.3f", static_cast<double>(input.searchTimeMs) * 0.001);
  page.Add(" seconds</FONT></TD></TR>");
  page.Add("<TR>");
  page.Add("<TD width=25 bgColor=#ffffff>&nbsp;</TD>");
  page.Add("<TD>&nbsp;</TD>");
  page.Add("<TD>&nbsp;</TD>");
  page.Add("<TD>&nbsp;</TD></TR></TBODY></TABLE></TD></TR>");

  page.Add("<TR>");
  page.Add("<TD colSpan=3>");
  page.Add("<TABLE cellSpacing=0 cellPadding=2 width=\"85%\" border=0>");
  page.Add("<TBODY>");
  // The bound row < n also ends the loop at once for n = 0, where first is all ones.
  for (std::uint64_t row = first; row < first + h && row < n; ++row) {
    AddHitBlock(page, input, *input.hits[static_cast<std::size_t>(row)]);
  }
  page.Add("</TBODY></TABLE>");

  page.Add("<TABLE cellSpacing=0 cellPadding=2 width=\"85%\" border=0>");
  if (pageCount > 1) {
    page.Add("<TBODY>");
    page.Add("<TR>");
    page.Add("<TD width=25>&nbsp;</TD>");
    page.Add("<TD>&nbsp;</TD></TR>");
    page.Add("<TR>");
    page.Add("<TD width=25>&nbsp;</TD>");
    page.Add("<TD align=middle>");
    for (std::int64_t q = 1; q <= pageCount; ++q) {
      // The current page is plain text; every other page links to GotoResultPage with its number.
      if (q == p) {
        page.Format("%d ", static_cast<int>(q));
      } else {
        page.Format("<A href=\"javascript:GotoResultPage(%d)\">%d</A> ", static_cast<int>(q),
                    static_cast<int>(q));
      }
    }
    page.Add("<br>");
    // On page 1, Previous is plain text without a link.
    if (p > 1) {
      page.Format("<A href=\"javascript:GotoResultPage(%d)\">&lt;&lt;Previous</A> ", p - 1);
    } else {
      page.Add("&lt;&lt;Previous");
    }
    page.Add(" | ");
    // On the last page, or any page past it, Next is plain text without a link.
    if (p < pageCount) {
      page.Format("<A href=\"javascript:GotoResultPage(%d)\">Next&gt;&gt;</A> ", p + 1);
    } else {
      page.Add("Next&gt;&gt;");
    }
    page.Add("</TD></TR></TBODY></TABLE>");
  }

  page.Add("<TABLE cellSpacing=0 cellPadding=2 width=\"85%\" border=0>");
  page.Add("<TBODY>");
  page.Add("<TR>");
  page.Add("<TD>&nbsp;</TD></TR>");
  page.Add("<TR>");
  page.Add("<TD align=middle>");
  page.Add("<font face=\"arial\" size=\"2\" color=\"#666666\">Powered by <a href=\"");
  page.Add(QUORVAN_HOME_PAGE);
  page.Add("\">Quorvan</a> Search Technology</font>");
  page.Add("</TD></TR></TBODY></TABLE>");
  page.Add("</BODY></HTML>");
  return page.Take();
}

}  // namespace quorvan
