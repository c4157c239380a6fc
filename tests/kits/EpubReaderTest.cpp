/*
 * Exercises ReadEpub through Book, a collector that records each metadata string, each content
 * document as "path: bytes" in call order, and the returned KitError. Container, Package, Item and
 * Ref compose container.xml and the package XML, and MakeBook zips them ahead of each test's
 * members. The tests check spine order and href resolution, which spine items are passed over, and
 * a book zipped inside a folder. They also check the error step and module reported for damaged,
 * encrypted and over-limit books.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentBuilders.h"
#include "kits/epub/EpubReader.h"

namespace quorvan::kits {
namespace {

using testing::MakeZip;
using testing::ZipMember;

// What the kit hands over: metadata lines and "path: bytes" per document.
struct Book : EpubContentReader {
  void Metadata(std::string_view text) override { metadata.emplace_back(text); }
  void ContentDocument(std::string_view path, std::string_view bytes) override {
    documents.push_back(std::string(path) + ": " + std::string(bytes));
  }
  KitError error;
  std::vector<std::string> metadata;
  std::vector<std::string> documents;
};

// Bytes views the archive string, which stays alive for the whole ReadEpub call; the limits
// default to EpubLimits{}.
Book Read(const std::string& archive, const EpubLimits& limits = {}) {
  Book book;
  book.error = ReadEpub(Bytes(archive.data(), archive.size()), book, limits);
  return book;
}

std::string Container(const std::string& packagePath) {
  return "<?xml version=\"1.0\"?><container version=\"1.0\" "
         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
         "<rootfile full-path=\"" +
         packagePath + "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
}

// A package document with that manifest and spine (the elements' content).
std::string Package(const std::string& manifest, const std::string& spine,
                    const std::string& metadata = "<dc:title>Tale</dc:title>") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><package version=\"3.0\" "
         "xmlns=\"http://www.idpf.org/2007/opf\"><metadata "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
         metadata + "</metadata><manifest>" + manifest + "</manifest><spine>" + spine +
         "</spine></package>";
}

std::string Item(const std::string& id, const std::string& href,
                 const std::string& type = "application/xhtml+xml") {
  return "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"" + type + "\"/>";
}

// extra is pasted into the tag as it stands, for example a linear attribute.
std::string Ref(const std::string& id, const std::string& extra = "") {
  return "<itemref idref=\"" + id + "\"" + extra + "/>";
}

// A book: mimetype, container naming OEBPS/content.opf, the package and the members.
std::string MakeBook(const std::string& package, std::vector<ZipMember> members,
                     const std::string& packagePath = "OEBPS/content.opf") {
  // The three members are inserted at the front in this order, so mimetype is the first member and
  // is stored uncompressed.
  members.insert(members.begin(), {ZipMember("mimetype", "application/epub+zip", false),
                                   ZipMember("META-INF/container.xml", Container(packagePath)),
                                   ZipMember(packagePath, package)});
  return MakeZip(members);
}

TEST(EpubReader, HandsOverTheContentDocumentsInSpineOrder) {
  // The manifest lists the files in another order than the spine; hrefs are
  // relative to the package's folder, percent-encoded, with fragments; one
  // item is linear="no" and is read in its place; metadata come first.
  const std::string package = Package(
      Item("c3", "text/notes.xhtml#n1") + Item("c1", "text/ch%20one.xhtml") +
          Item("c2", "../Extra/c%C3%A9.html", "text/html") + Item("pic", "img/a.png", "image/png"),
      Ref("c1") + Ref("pic") + Ref("c3", " linear=\"no\"") + Ref("c2"),
      "<dc:title>Tale &amp; more</dc:title><dc:creator opf:role=\"aut\" "
      "xmlns:opf=\"http://www.idpf.org/2007/opf\">A. Writer</dc:creator><dc:language>en"
      "</dc:language>");
  const Book book = Read(MakeBook(
      package,
      {ZipMember("OEBPS/text/notes.xhtml", "N"), ZipMember("OEBPS/text/ch one.xhtml", "ONE"),
       ZipMember("Extra/c\xC3\xA9.html", "TWO"), ZipMember("OEBPS/img/a.png", "PNG")}));
  ASSERT_TRUE(book.error.Ok()) << DescribeKitError(book.error);
  // Only the title and the creator come through: the language is not handed over, and &amp;
  // arrives decoded.
  EXPECT_EQ(book.metadata, (std::vector<std::string>{"Tale & more", "A. Writer"}));
  // Spine order wins over manifest order. The image item yields no document, the fragment and the
  // percent escapes are gone, and ../Extra resolved from OEBPS/ lands in the archive's Extra
  // folder.
  EXPECT_EQ(book.documents,
            (std::vector<std::string>{"OEBPS/text/ch one.xhtml: ONE", "OEBPS/text/notes.xhtml: N",
                                      "Extra/c\xC3\xA9.html: TWO"}));
}

TEST(EpubReader, PassesOverSpineItemsItCannotFindAndReadsTheRest) {
  // An idref the manifest lacks, a missing file, an href climbing above the
  // root and one naming a web address; the package at the archive's root.
  const std::string package =
      Package(Item("a", "a.xhtml") + Item("gone", "gone.xhtml") + Item("up", "../../x.xhtml") +
                  Item("web", "http://example.com/b.xhtml") + Item("b", "./sub/../b.xhtml"),
              Ref("nothing") + Ref("a") + Ref("gone") + Ref("up") + Ref("web") + Ref("b"));
  const Book book = Read(MakeBook(
      package, {ZipMember("a.xhtml", "A"), ZipMember("b.xhtml", "B"), ZipMember("x.xhtml", "X")},
      "content.opf"));
  ASSERT_TRUE(book.error.Ok()) << DescribeKitError(book.error);
  // Only a and b are handed over. x.xhtml exists, yet the href that climbs above the root does not
  // reach it, and ./sub/../b.xhtml collapses to b.xhtml.
  EXPECT_EQ(book.documents, (std::vector<std::string>{"a.xhtml: A", "b.xhtml: B"}));
}

TEST(EpubReader, ReadsABookZippedTogetherWithItsFolder) {
  // Every member under "epub/", as some packaging tools write books; the
  // container's paths and the encryption list are read from that folder.
  const std::string package =
      Package(Item("a", "a.xhtml") + Item("b", "b.xhtml"), Ref("a") + Ref("b"));
  const std::string encryption =
      "<encryption><EncryptedData><CipherData><CipherReference URI=\"OEBPS/b.xhtml\"/>"
      "</CipherData></EncryptedData></encryption>";
  std::vector<ZipMember> members = {
      ZipMember("epub/META-INF/container.xml", Container("OEBPS/content.opf")),
      ZipMember("epub/OEBPS/content.opf", package), ZipMember("epub/OEBPS/a.xhtml", "A"),
      ZipMember("epub/OEBPS/b.xhtml", "B"), ZipMember("epub/x/META-INF/container.xml", "<c/>")};
  // The stray epub/x/META-INF/container.xml holds no rootfile, and the book is still expected to
  // read without error.
  const Book book = Read(MakeZip(members));
  ASSERT_TRUE(book.error.Ok()) << DescribeKitError(book.error);
  EXPECT_EQ(book.documents,
            (std::vector<std::string>{"epub/OEBPS/a.xhtml: A", "epub/OEBPS/b.xhtml: B"}));
  // The encryption list names OEBPS/b.xhtml relative to the epub/ folder, and adding it makes the
  // whole book refused.
  members.emplace_back("epub/META-INF/encryption.xml", encryption);
  EXPECT_EQ(Read(MakeZip(members)).error.Step(), KitStep::EpubEncrypted);
}

TEST(EpubReader, ResolvesHrefsFromThePackageFolder) {
  struct Case {
    std::string base, href, path;
  };
  // An escaped slash becomes a separator, broken escapes stay as written, and query and fragment
  // are dropped. A leading slash means the archive root. An empty result means no path: this
  // happens for an href that climbs above the root, a URI with a scheme, or an empty href.
  const Case cases[] = {
      {"OEBPS/", "ch.xhtml", "OEBPS/ch.xhtml"},
      {"OEBPS/", "a%2Fb%20c.xhtml#x", "OEBPS/a/b c.xhtml"},
      {"OEBPS/", "bad%zz%4.xhtml", "OEBPS/bad%zz%4.xhtml"},
      {"OEBPS/text/", "../img/../ch.xhtml?q=1", "OEBPS/ch.xhtml"},
      {"OEBPS/", "/root.xhtml", "root.xhtml"},
      {"", "../x.xhtml", ""},
      {"", "mailto:a@b", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(epub::ResolveHref(c.base, c.href), c.path) << c.base << " + " << c.href;
  }
}

TEST(EpubReader, RefusesDamagedProtectedAndOversizedBooks) {
  const std::string package = Package(Item("a", "a.xhtml"), Ref("a"));
  const ZipMember content("OEBPS/a.xhtml", std::string(500, 'w'));
  const std::string encryption =
      "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
      "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:CipherData>"
      "<enc:CipherReference URI=\"OEBPS/a.xhtml\"/></enc:CipherData></enc:EncryptedData>"
      "</encryption>";
  const std::string fontsOnly =
      "<encryption><EncryptedData><CipherData><CipherReference URI=\"OEBPS/f.otf\"/>"
      "</CipherData></EncryptedData></encryption>";
  // Each limit is low enough to trip on this small book. MakeBook makes four members against a
  // limit of three, and container.xml alone nests container, rootfiles and rootfile three deep
  // against a depth limit of two.
  EpubLimits small;
  small.maxContentBytes = 900;
  EpubLimits fewMembers;
  fewMembers.maxMembers = 3;
  EpubLimits shallow;
  shallow.maxXmlDepth = 2;
  struct Case {
    const char* name;
    std::string archive;
    EpubLimits limits;
    KitStep step;
  };
  // An encryption list that names only a font leaves the book readable, while one that names the
  // chapter refuses it.
  const Case cases[] = {
      {"readable", MakeBook(package, {content}), {}, KitStep::None},
      {"fonts obfuscated",
       MakeBook(package, {content, ZipMember("META-INF/encryption.xml", fontsOnly)}),
       {},
       KitStep::None},
      {"not a zip", "<html>not a book</html>", {}, KitStep::ZipEndRecord},
      {"no container",
       MakeZip({ZipMember("OEBPS/content.opf", package), content}),
       {},
       KitStep::EpubContainer},
      {"container without rootfile",
       MakeZip({ZipMember("META-INF/container.xml", "<container><rootfiles/></container>")}),
       {},
       KitStep::EpubContainer},
      {"no package",
       MakeZip({ZipMember("META-INF/container.xml", Container("x.opf"))}),
       {},
       KitStep::EpubPackage},
      {"package without spine",
       MakeBook("<package><manifest>" + Item("a", "a.xhtml") + "</manifest></package>", {content}),
       {},
       KitStep::EpubPackage},
      {"package not XML",
       MakeBook("<package><manifest></package>", {content}),
       {},
       KitStep::XmlSyntax},
      {"encrypted",
       MakeBook(package, {content, ZipMember("META-INF/encryption.xml", encryption)}),
       {},
       KitStep::EpubEncrypted},
      {"content past the budget", MakeBook(package, {content}), small, KitStep::EpubCeiling},
      {"too many members", MakeBook(package, {content}), fewMembers, KitStep::EpubCeiling},
      {"nested too deep", MakeBook(package, {content}), shallow, KitStep::XmlDepth},
  };
  // Every failing case must report the Epub module. An encrypted book must hand over no document
  // at all, so the refusal comes before any content callback.
  for (const Case& c : cases) {
    const Book book = Read(c.archive, c.limits);
    EXPECT_EQ(book.error.Step(), c.step) << c.name << ": " << DescribeKitError(book.error);
    if (c.step != KitStep::None) {
      EXPECT_EQ(book.error.Module(), static_cast<unsigned>(KitModule::Epub)) << c.name;
    }
    if (c.step == KitStep::EpubEncrypted) {
      EXPECT_TRUE(book.documents.empty());
    }
  }
}

}  // namespace
}  // namespace quorvan::kits
