/*
 * Tests the XML reader by reducing each parse to a compact trace of events and comparing it with
 * an expected string, or by running the reader to its error and checking the step it records.
 * Trace pulls events with Next until End or Error, reading Name, Attributes or Text for the
 * current event. An error ends the trace with a "!" followed by its group in two hex digits.
 */
#include <gtest/gtest.h>

#include "kits/common/XmlReader.h"

namespace quorvan::kits {
namespace {

// The events of a document in a compact form: <name a=v> </name> "text" !group
std::string Trace(std::string_view xml, unsigned maxDepth = XmlReader::kDefaultMaxDepth) {
  XmlReader reader(xml, maxDepth);
  std::string out;
  for (;;) {
    switch (reader.Next()) {
      case XmlReader::Event::StartElement:
        out += "<" + std::string(reader.Name());
        for (const XmlAttribute& a : reader.Attributes()) {
          out += " " + std::string(a.name) + "=" + std::string(a.value);
        }
        out += ">";
        break;
      case XmlReader::Event::EndElement: out += "</" + std::string(reader.Name()) + ">"; break;
      case XmlReader::Event::Text: out += "\"" + std::string(reader.Text()) + "\""; break;
      case XmlReader::Event::End: return out;
      case XmlReader::Event::Error: {
        char group[8];
        // The 8-byte buffer holds "!", the hex digits and the terminator. For example, group 0x21
        // gives "!21", which is the mark the depth test expects.
        std::snprintf(group, sizeof group, "!%02x", reader.Error().Group());
        return out + group;
      }
    }
  }
}

TEST(XmlReader, ReadsWhatOfficeDocumentsUse) {
  const struct {
    const char* xml;
    const char* trace;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a><b/>x</a>", "<a><b></b>\"x\"</a>"},
      {"\xEF\xBB\xBF<w:p w:val='1' x = \"2\"/>", "<w:p w:val=1 x=2></w:p>"},
      {"<a>&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#xe9;&#x1F600;</a>",
       "<a>\"<>&'\"AB\xC3\xA9\xF0\x9F\x98\x80\"</a>"},
      {"<a v='x&amp;y&#10;z\tw'/>", "<a v=x&y\nz w></a>"},
      {"<a><![CDATA[<not> &markup;]]><!-- c --><?pi x?></a>", "<a>\"<not> &markup;\"</a>"},
      {"<a>one<b>two</b>three</a>", "<a>\"one\"<b>\"two\"</b>\"three\"</a>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Trace(c.xml), c.trace) << c.xml;
}

TEST(XmlReader, RefusesWhatItDoesNotRead) {
  const struct {
    const char* xml;
    KitStep step;
  } cases[] = {
      {"<!DOCTYPE a [<!ENTITY e 'boom'>]><a>&e;</a>", KitStep::XmlDoctype},
      {"<a>&e;</a>", KitStep::XmlReference},
      {"<a>&#0;</a>", KitStep::XmlReference},
      {"<a>&#xD800;</a>", KitStep::XmlReference},
      {"<a>&#99999999999;</a>", KitStep::XmlReference},
      {"<a>&amp</a>", KitStep::XmlReference},
      {"<a></b>", KitStep::XmlSyntax},
      {"<a><b></a></b>", KitStep::XmlSyntax},
      {"<a x=1/>", KitStep::XmlSyntax},
      {"<a/><b/>", KitStep::XmlSyntax},
      {"text<a/>", KitStep::XmlSyntax},
      {"<a><b>", KitStep::XmlTruncated},
      {"<a x='1", KitStep::XmlTruncated},
      {"<a><!-- open", KitStep::XmlTruncated},
      {"", KitStep::XmlTruncated},
      {"\xFF\xFE<\0a\0/\0>\0", KitStep::XmlEncoding},
  };
  for (const auto& c : cases) {
    XmlReader reader(c.xml);
    XmlReader::Event event;
    // The reader is drained without inspecting events. Only the final error step matters here, and
    // inputs that fail at their end still reach Error this way.
    while ((event = reader.Next()) != XmlReader::Event::End && event != XmlReader::Event::Error) {
    }
    EXPECT_EQ(reader.Error().Step(), c.step) << c.xml;
    EXPECT_EQ(reader.Next(), XmlReader::Event::Error) << "errors are sticky: " << c.xml;
  }
}

TEST(XmlReader, HoldsNestingToTheDepthLimit) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  // With a limit of 64, the trace holds 64 "<a>" tags of 3 characters each (192 characters) before
  // the failure. Cutting those away must leave only the error mark.
  EXPECT_EQ(Trace(deep, 64).substr(64 * 3), "!21");
  std::string fits;
  // Each pass wraps the previous string in a new element, giving exactly 64 levels of nesting, so
  // a trace without "!" shows the limit itself is allowed.
  for (int i = 0; i < 64; ++i) fits = "<a>" + fits + "</a>";
  EXPECT_EQ(Trace(fits, 64).find('!'), std::string::npos);
}

}  // namespace
}  // namespace quorvan::kits
