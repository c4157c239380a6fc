/*
 * Turns PDF font encoding names and glyph names into Unicode. The six 256-entry byte tables are
 * built once by MakeTable, from ASCII plus fixed upper-half arrays or the Windows-1252 decoder,
 * and EncodingTable hands them out by reference; a zero entry means the byte has no character. A
 * glyph name is resolved in this order: a sorted name list, a lone digit, then the "uniXXXX" and
 * "uXXXX" forms. A name that is still unknown is split on '_' as a ligature. Any suffix after the
 * first '.' is dropped before all this.
 */
#include "kits/pdf/PdfEncodings.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/Windows1252.h"

namespace quorvan::kits::pdf {

namespace {

// One row of the name list: a glyph name and the single code point it maps to. Names that need
// several code points are resolved through the ligature or "uni" forms instead.
struct GlyphName {
  const char* name;
  char32_t code;
};

// Sorted by name (byte order), for a binary search.
constexpr GlyphName kGlyphNames[] = {
    {"A", 0x41},
    {"AE", 0xC6},
    {"Aacute", 0xC1},
    {"Abreve", 0x102},
    {"Acircumflex", 0xC2},
    {"Adieresis", 0xC4},
    {"Agrave", 0xC0},
    {"Alpha", 0x391},
    {"Amacron", 0x100},
    {"Aogonek", 0x104},
    {"Aring", 0xC5},
    {"Atilde", 0xC3},
    {"B", 0x42},
    {"Beta", 0x392},
    {"C", 0x43},
    {"Cacute", 0x106},
    {"Ccaron", 0x10C},
    {"Ccedilla", 0xC7},
    {"Chi", 0x3A7},
    {"D", 0x44},
    {"Dcaron", 0x10E},
    {"Dcroat", 0x110},
    {"Delta", 0x2206},
    {"E", 0x45},
    {"Eacute", 0xC9},
    {"Ecaron", 0x11A},
    {"Ecircumflex", 0xCA},
    {"Edieresis", 0xCB},
    {"Edotaccent", 0x116},
    {"Egrave", 0xC8},
    {"Emacron", 0x112},
    {"Eogonek", 0x118},
    {"Epsilon", 0x395},
    {"Eta", 0x397},
    {"Eth", 0xD0},
    {"Euro", 0x20AC},
    {"F", 0x46},
    {"G", 0x47},
    {"Gamma", 0x393},
    {"Gbreve", 0x11E},
    {"Gcommaaccent", 0x122},
    {"H", 0x48},
    {"I", 0x49},
    {"Iacute", 0xCD},
    {"Icircumflex", 0xCE},
    {"Idieresis", 0xCF},
    {"Idotaccent", 0x130},
    {"Igrave", 0xCC},
    {"Imacron", 0x12A},
    {"Iogonek", 0x12E},
    {"Iota", 0x399},
    {"J", 0x4A},
    {"K", 0x4B},
    {"Kappa", 0x39A},
    {"Kcommaaccent", 0x136},
    {"L", 0x4C},
    {"Lacute", 0x139},
    {"Lambda", 0x39B},
    {"Lcaron", 0x13D},
    {"Lcommaaccent", 0x13B},
    {"Lslash", 0x141},
    {"M", 0x4D},
    {"Mu", 0x39C},
    {"N", 0x4E},
    {"Nacute", 0x143},
    {"Ncaron", 0x147},
    {"Ncommaaccent", 0x145},
    {"Ntilde", 0xD1},
    {"Nu", 0x39D},
    {"O", 0x4F},
    {"OE", 0x152},
    {"Oacute", 0xD3},
    {"Ocircumflex", 0xD4},
    {"Odieresis", 0xD6},
    {"Ograve", 0xD2},
    {"Ohm", 0x2126},
    {"Ohungarumlaut", 0x150},
    {"Omacron", 0x14C},
    {"Omega", 0x3A9},
    {"Omicron", 0x39F},
    {"Oslash", 0xD8},
    {"Otilde", 0xD5},
    {"P", 0x50},
    {"Phi", 0x3A6},
    {"Pi", 0x3A0},
    {"Psi", 0x3A8},
    {"Q", 0x51},
    {"R", 0x52},
    {"Racute", 0x154},
    {"Rcaron", 0x158},
    {"Rcommaaccent", 0x156},
    {"Rho", 0x3A1},
    {"S", 0x53},
    {"Sacute", 0x15A},
    {"Scaron", 0x160},
    {"Scedilla", 0x15E},
    {"Sigma", 0x3A3},
    {"T", 0x54},
    {"Tau", 0x3A4},
    {"Tcaron", 0x164},
    {"Tcedilla", 0x162},
    {"Theta", 0x398},
    {"Thorn", 0xDE},
    {"U", 0x55},
    {"Uacute", 0xDA},
    {"Ucircumflex", 0xDB},
    {"Udieresis", 0xDC},
    {"Ugrave", 0xD9},
    {"Uhungarumlaut", 0x170},
    {"Umacron", 0x16A},
    {"Uogonek", 0x172},
    {"Upsilon", 0x3A5},
    {"Uring", 0x16E},
    {"V", 0x56},
    {"W", 0x57},
    {"X", 0x58},
    {"Xi", 0x39E},
    {"Y", 0x59},
    {"Yacute", 0xDD},
    {"Ydieresis", 0x178},
    {"Z", 0x5A},
    {"Zacute", 0x179},
    {"Zcaron", 0x17D},
    {"Zdotaccent", 0x17B},
    {"Zeta", 0x396},
    {"a", 0x61},
    {"aacute", 0xE1},
    {"abreve", 0x103},
    {"acircumflex", 0xE2},
    {"acute", 0xB4},
    {"adieresis", 0xE4},
    {"ae", 0xE6},
    {"agrave", 0xE0},
    {"alpha", 0x3B1},
    {"amacron", 0x101},
    {"ampersand", 0x26},
    {"angle", 0x2220},
    {"angleleft", 0x2329},
    {"angleright", 0x232A},
    {"aogonek", 0x105},
    {"apple", 0xF8FF},
    {"approxequal", 0x2248},
    {"aring", 0xE5},
    {"arrowboth", 0x2194},
    {"arrowdown", 0x2193},
    {"arrowleft", 0x2190},
    {"arrowright", 0x2192},
    {"arrowup", 0x2191},
    {"asciicircum", 0x5E},
    {"asciitilde", 0x7E},
    {"asterisk", 0x2A},
    {"asteriskmath", 0x2217},
    {"at", 0x40},
    {"atilde", 0xE3},
    {"b", 0x62},
    {"backslash", 0x5C},
    {"bar", 0x7C},
    {"beta", 0x3B2},
    {"braceleft", 0x7B},
    {"braceright", 0x7D},
    {"bracketleft", 0x5B},
    {"bracketright", 0x5D},
    {"breve", 0x2D8},
    {"brokenbar", 0xA6},
    {"bullet", 0x2022},
    {"bulletoperator", 0x2219},
    {"c", 0x63},
    {"cacute", 0x107},
    {"caron", 0x2C7},
    {"ccaron", 0x10D},
    {"ccedilla", 0xE7},
    {"cedilla", 0xB8},
    {"cent", 0xA2},
    {"checkmark", 0x2713},
    {"chi", 0x3C7},
    {"circumflex", 0x2C6},
    {"colon", 0x3A},
    {"comma", 0x2C},
    {"commaaccent", 0x326},
    {"congruent", 0x2245},
    {"copyright", 0xA9},
    {"copyrightsans", 0xF8E9},
    {"currency", 0xA4},
    {"d", 0x64},
    {"dagger", 0x2020},
    {"daggerdbl", 0x2021},
    {"dcaron", 0x10F},
    {"dcroat", 0x111},
    {"degree", 0xB0},
    {"delta", 0x3B4},
    {"dieresis", 0xA8},
    {"divide", 0xF7},
    {"dollar", 0x24},
    {"dotaccent", 0x2D9},
    {"dotlessi", 0x131},
    {"dotlessj", 0x237},
    {"dotmath", 0x22C5},
    {"e", 0x65},
    {"eacute", 0xE9},
    {"ecaron", 0x11B},
    {"ecircumflex", 0xEA},
    {"edieresis", 0xEB},
    {"edotaccent", 0x117},
    {"egrave", 0xE8},
    {"eight", 0x38},
    {"element", 0x2208},
    {"ellipsis", 0x2026},
    {"emacron", 0x113},
    {"emdash", 0x2014},
    {"emptyset", 0x2205},
    {"emspace", 0x2003},
    {"endash", 0x2013},
    {"enspace", 0x2002},
    {"eogonek", 0x119},
    {"epsilon", 0x3B5},
    {"equal", 0x3D},
    {"equivalence", 0x2261},
    {"eta", 0x3B7},
    {"eth", 0xF0},
    {"exclam", 0x21},
    {"exclamdbl", 0x203C},
    {"exclamdown", 0xA1},
    {"existential", 0x2203},
    {"f", 0x66},
    {"ff", 0xFB00},
    {"ffi", 0xFB03},
    {"ffl", 0xFB04},
    {"fi", 0xFB01},
    {"figuredash", 0x2012},
    {"five", 0x35},
    {"fl", 0xFB02},
    {"florin", 0x192},
    {"four", 0x34},
    {"fraction", 0x2044},
    {"g", 0x67},
    {"gamma", 0x3B3},
    {"gbreve", 0x11F},
    {"gcommaaccent", 0x123},
    {"germandbls", 0xDF},
    {"gradient", 0x2207},
    {"grave", 0x60},
    {"greater", 0x3E},
    {"greaterequal", 0x2265},
    {"guillemotleft", 0xAB},
    {"guillemotright", 0xBB},
    {"guilsinglleft", 0x2039},
    {"guilsinglright", 0x203A},
    {"h", 0x68},
    {"hungarumlaut", 0x2DD},
    {"hyphen", 0x2D},
    {"i", 0x69},
    {"iacute", 0xED},
    {"icircumflex", 0xEE},
    {"idieresis", 0xEF},
    {"igrave", 0xEC},
    {"imacron", 0x12B},
    {"infinity", 0x221E},
    {"integral", 0x222B},
    {"intersection", 0x2229},
    {"iogonek", 0x12F},
    {"iota", 0x3B9},
    {"j", 0x6A},
    {"k", 0x6B},
    {"kappa", 0x3BA},
    {"kcommaaccent", 0x137},
    {"l", 0x6C},
    {"lacute", 0x13A},
    {"lambda", 0x3BB},
    {"lcaron", 0x13E},
    {"lcommaaccent", 0x13C},
    {"less", 0x3C},
    {"lessequal", 0x2264},
    {"logicaland", 0x2227},
    {"logicalnot", 0xAC},
    {"logicalor", 0x2228},
    {"longs", 0x17F},
    {"lozenge", 0x25CA},
    {"lslash", 0x142},
    {"m", 0x6D},
    {"macron", 0xAF},
    {"minus", 0x2212},
    {"mu", 0xB5},
    {"mu1", 0xB5},
    {"multiply", 0xD7},
    {"n", 0x6E},
    {"nacute", 0x144},
    {"nbspace", 0xA0},
    {"ncaron", 0x148},
    {"ncommaaccent", 0x146},
    {"nine", 0x39},
    {"notelement", 0x2209},
    {"notequal", 0x2260},
    {"ntilde", 0xF1},
    {"nu", 0x3BD},
    {"numbersign", 0x23},
    {"o", 0x6F},
    {"oacute", 0xF3},
    {"ocircumflex", 0xF4},
    {"odieresis", 0xF6},
    {"oe", 0x153},
    {"ogonek", 0x2DB},
    {"ograve", 0xF2},
    {"ohungarumlaut", 0x151},
    {"omacron", 0x14D},
    {"omega", 0x3C9},
    {"omicron", 0x3BF},
    {"one", 0x31},
    {"onehalf", 0xBD},
    {"onequarter", 0xBC},
    {"onesuperior", 0xB9},
    {"ordfeminine", 0xAA},
    {"ordmasculine", 0xBA},
    {"oslash", 0xF8},
    {"otilde", 0xF5},
    {"p", 0x70},
    {"paragraph", 0xB6},
    {"parenleft", 0x28},
    {"parenright", 0x29},
    {"partialdiff", 0x2202},
    {"percent", 0x25},
    {"period", 0x2E},
    {"periodcentered", 0xB7},
    {"perpendicular", 0x22A5},
    {"perthousand", 0x2030},
    {"phi", 0x3C6},
    {"pi", 0x3C0},
    {"plus", 0x2B},
    {"plusminus", 0xB1},
    {"prime", 0x2032},
    {"product", 0x220F},
    {"propersubset", 0x2282},
    {"propersuperset", 0x2283},
    {"proportional", 0x221D},
    {"psi", 0x3C8},
    {"q", 0x71},
    {"question", 0x3F},
    {"questiondown", 0xBF},
    {"quotedbl", 0x22},
    {"quotedblbase", 0x201E},
    {"quotedblleft", 0x201C},
    {"quotedblright", 0x201D},
    {"quoteleft", 0x2018},
    {"quoteleftreversed", 0x201B},
    {"quoteright", 0x2019},
    {"quotesinglbase", 0x201A},
    {"quotesingle", 0x27},
    {"r", 0x72},
    {"racute", 0x155},
    {"radical", 0x221A},
    {"rcaron", 0x159},
    {"rcommaaccent", 0x157},
    {"reflexsubset", 0x2286},
    {"reflexsuperset", 0x2287},
    {"registered", 0xAE},
    {"registersans", 0xF8E8},
    {"rho", 0x3C1},
    {"ring", 0x2DA},
    {"s", 0x73},
    {"sacute", 0x15B},
    {"scaron", 0x161},
    {"scedilla", 0x15F},
    {"second", 0x2033},
    {"section", 0xA7},
    {"semicolon", 0x3B},
    {"seven", 0x37},
    {"sfthyphen", 0xAD},
    {"sigma", 0x3C3},
    {"sigma1", 0x3C2},
    {"similar", 0x223C},
    {"six", 0x36},
    {"slash", 0x2F},
    {"space", 0x20},
    {"sterling", 0xA3},
    {"suchthat", 0x220B},
    {"summation", 0x2211},
    {"t", 0x74},
    {"tau", 0x3C4},
    {"tcaron", 0x165},
    {"tcedilla", 0x163},
    {"therefore", 0x2234},
    {"theta", 0x3B8},
    {"thorn", 0xFE},
    {"three", 0x33},
    {"threequarters", 0xBE},
    {"threesuperior", 0xB3},
    {"tilde", 0x2DC},
    {"trademark", 0x2122},
    {"trademarksans", 0xF8EA},
    {"two", 0x32},
    {"twosuperior", 0xB2},
    {"u", 0x75},
    {"uacute", 0xFA},
    {"ucircumflex", 0xFB},
    {"udieresis", 0xFC},
    {"ugrave", 0xF9},
    {"uhungarumlaut", 0x171},
    {"umacron", 0x16B},
    {"underscore", 0x5F},
    {"underscoredbl", 0x2017},
    {"union", 0x222A},
    {"universal", 0x2200},
    {"uogonek", 0x173},
    {"upsilon", 0x3C5},
    {"uring", 0x16F},
    {"v", 0x76},
    {"w", 0x77},
    {"x", 0x78},
    {"xi", 0x3BE},
    {"y", 0x79},
    {"yacute", 0xFD},
    {"ydieresis", 0xFF},
    {"yen", 0xA5},
    {"z", 0x7A},
    {"zacute", 0x17A},
    {"zcaron", 0x17E},
    {"zdotaccent", 0x17C},
    {"zero", 0x30},
    {"zeta", 0x3B6},
};

// The upper halves of the encodings that differ from Latin-1 there.
constexpr char16_t kStandardHigh[128] = {
    // 0x80..0x9F: no characters
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0..0xAF
    0, 0xA1, 0xA2, 0xA3, 0x2044, 0xA5, 0x192, 0xA7, 0xA4, 0x27, 0x201C, 0xAB, 0x2039, 0x203A,
    0xFB01, 0xFB02,
    // 0xB0..0xBF
    0, 0x2013, 0x2020, 0x2021, 0xB7, 0, 0xB6, 0x2022, 0x201A, 0x201E, 0x201D, 0xBB, 0x2026, 0x2030,
    0, 0xBF,
    // 0xC0..0xCF
    0, 0x60, 0xB4, 0x2C6, 0x2DC, 0xAF, 0x2D8, 0x2D9, 0xA8, 0, 0x2DA, 0xB8, 0, 0x2DD, 0x2DB, 0x2C7,
    // 0xD0..0xDF
    0x2014, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xE0..0xEF
    0, 0xC6, 0, 0xAA, 0, 0, 0, 0, 0x141, 0xD8, 0x152, 0xBA, 0, 0, 0, 0,
    // 0xF0..0xFF
    0, 0xE6, 0, 0, 0, 0x131, 0, 0, 0x142, 0xF8, 0x153, 0xDF, 0, 0, 0, 0};

// Indexed by byte minus 0x80. None of the 128 entries is zero, so every MacRoman upper byte maps
// to a character.
constexpr char16_t kMacRomanHigh[128] = {
    0xC4,   0xC5,   0xC7,   0xC9,   0xD1,   0xD6,  0xDC,   0xE1,   0xE0,   0xE2,   0xE4,   0xE3,
    0xE5,   0xE7,   0xE9,   0xE8,   0xEA,   0xEB,  0xED,   0xEC,   0xEE,   0xEF,   0xF1,   0xF3,
    0xF2,   0xF4,   0xF6,   0xF5,   0xFA,   0xF9,  0xFB,   0xFC,   0x2020, 0xB0,   0xA2,   0xA3,
    0xA7,   0x2022, 0xB6,   0xDF,   0xAE,   0xA9,  0x2122, 0xB4,   0xA8,   0x2260, 0xC6,   0xD8,
    0x221E, 0xB1,   0x2264, 0x2265, 0xA5,   0xB5,  0x2202, 0x2211, 0x220F, 0x3C0,  0x222B, 0xAA,
    0xBA,   0x3A9,  0xE6,   0xF8,   0xBF,   0xA1,  0xAC,   0x221A, 0x192,  0x2248, 0x2206, 0xAB,
    0xBB,   0x2026, 0xA0,   0xC0,   0xC3,   0xD5,  0x152,  0x153,  0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0xF7,   0x25CA, 0xFF,   0x178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0xB7,   0x201A, 0x201E, 0x2030, 0xC2,  0xCA,   0xC1,   0xCB,   0xC8,   0xCD,   0xCE,
    0xCF,   0xCC,   0xD3,   0xD4,   0xF8FF, 0xD2,  0xDA,   0xDB,   0xD9,   0x131,  0x2C6,  0x2DC,
    0xAF,   0x2D8,  0x2D9,  0x2DA,  0xB8,   0x2DD, 0x2DB,  0x2C7};

// PDFDoc's bytes 0x80..0xA0; the rest of its upper half is Latin-1.
constexpr char16_t kPdfDocHigh[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x192,  0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x141,
    0x152,  0x160,  0x178,  0x17D,  0x131,  0x142,  0x153,  0x161,  0x17E,  0,      0x20AC};
// PDFDoc's bytes 0x18..0x1F, the only control-range bytes any table here gives a character.
constexpr char16_t kPdfDocLow[8] = {0x2D8, 0x2C7, 0x2C6, 0x2D9, 0x2DD, 0x2DB, 0x2DA, 0x2DC};

// The Symbol font's built-in encoding: bytes 0x20..0x7E (where they differ
// from ASCII: Greek letters and logic signs) and 0xA0..0xFF. Zero for the
// pieces of large brackets and arrows, which have no character of their own.
constexpr char16_t kSymbolLow[95] = {
    0x20,   0x21,   0x2200, 0x23,  0x2203, 0x25,  0x26,  0x220B, 0x28,   0x29,  0x2217, 0x2B,
    0x2C,   0x2212, 0x2E,   0x2F,  0x30,   0x31,  0x32,  0x33,   0x34,   0x35,  0x36,   0x37,
    0x38,   0x39,   0x3A,   0x3B,  0x3C,   0x3D,  0x3E,  0x3F,   0x2245, 0x391, 0x392,  0x3A7,
    0x394,  0x395,  0x3A6,  0x393, 0x397,  0x399, 0x3D1, 0x39A,  0x39B,  0x39C, 0x39D,  0x39F,
    0x3A0,  0x398,  0x3A1,  0x3A3, 0x3A4,  0x3A5, 0x3C2, 0x3A9,  0x39E,  0x3A8, 0x396,  0x5B,
    0x2234, 0x5D,   0x22A5, 0x5F,  0,      0x3B1, 0x3B2, 0x3C7,  0x3B4,  0x3B5, 0x3C6,  0x3B3,
    0x3B7,  0x3B9,  0x3D5,  0x3BA, 0x3BB,  0x3BC, 0x3BD, 0x3BF,  0x3C0,  0x3B8, 0x3C1,  0x3C3,
    0x3C4,  0x3C5,  0x3D6,  0x3C9, 0x3BE,  0x3C8, 0x3B6, 0x7B,   0x7C,   0x7D,  0x223C};
// Indexed by byte minus 0xA0. Bytes 0x7F..0x9F are reached by neither Symbol array, so they stay
// zero in that table.
constexpr char16_t kSymbolHigh[96] = {
    0x20AC, 0x3D2,  0x2032, 0x2264, 0x2044, 0x221E, 0x192,  0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193, 0xB0,   0xB1,   0x2033, 0x2265, 0xD7,   0x221D, 0x2202, 0x2022,
    0xF7,   0x2260, 0x2261, 0x2248, 0x2026, 0,      0,      0x21B5, 0x2135, 0x2111, 0x211C, 0x2118,
    0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0xAE,   0xA9,   0x2122, 0x220F, 0x221A, 0x22C5, 0xAC,   0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0xAE,   0xA9,   0x2122, 0x2211, 0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0x232A, 0x222B, 0x2320,
    0x23AE, 0x2321, 0,      0,      0,      0,      0,      0,      0,      0,      0,      0};

// Starts from all zeros, gives every encoding except None the printable ASCII range, then
// overwrites the positions where that encoding differs. Bytes below 0x20 and byte 0x7F stay zero,
// except PDFDoc's 0x18..0x1F.
std::array<char32_t, 256> MakeTable(BaseEncoding encoding) {
  std::array<char32_t, 256> table{};
  // None gets no characters at all, not even ASCII, so every lookup through it yields zero.
  if (encoding == BaseEncoding::None) return table;
  for (int c = 0x20; c < 0x7F; ++c) table[c] = static_cast<char32_t>(c);
  switch (encoding) {
    case BaseEncoding::Standard:
      // Standard changes two ASCII positions as well as its upper half. Zeros copied from
      // kStandardHigh mark bytes with no character.
      table[0x27] = 0x2019;
      table[0x60] = 0x2018;
      for (int c = 0; c < 128; ++c) table[0x80 + c] = kStandardHigh[c];
      break;
    case BaseEncoding::WinAnsi:
      for (int c = 0x80; c < 0x100; ++c) {
        // The cast keeps the byte value for the decoder. The five bullet overrides below must come
        // after this loop, or the decoder's results for those bytes would replace them.
        table[c] = cp1252::ToUnicode(static_cast<unsigned char>(c));
      }
      // Undefined bytes: producers draw bullets there.
      for (int c : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) table[c] = 0x2022;
      break;
    case BaseEncoding::MacRoman:
      for (int c = 0; c < 128; ++c) table[0x80 + c] = kMacRomanHigh[c];
      break;
    case BaseEncoding::PdfDoc:
      // Only 0x80..0xA0 differ from Latin-1 in the upper half, so 0xA1..0xFF are copied through
      // unchanged on the next lines.
      for (int c = 0; c < 8; ++c) table[0x18 + c] = kPdfDocLow[c];
      for (int c = 0; c < 33; ++c) table[0x80 + c] = kPdfDocHigh[c];
      for (int c = 0xA1; c < 0x100; ++c) table[c] = static_cast<char32_t>(c);
      break;
    case BaseEncoding::Symbol:
      // Symbol's low array replaces the whole 0x20..0x7E range set above, so ASCII survives only
      // where kSymbolLow repeats it.
      for (int c = 0; c < 95; ++c) table[0x20 + c] = kSymbolLow[c];
      for (int c = 0; c < 96; ++c) table[0xA0 + c] = kSymbolHigh[c];
      break;
    // Unreachable after the early return, but listing it keeps the switch covering every
    // enumerator.
    case BaseEncoding::None: break;
  }
  return table;
}

// Accepts both cases of hex letters. Returns -1 for any other character, which the callers treat
// as "not a Unicode-form name".
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "uniXXXX[XXXX...]" (each group of four a UTF-16 unit) and "uXXXX[XX]".
bool UnicodeFormName(std::string_view name, std::u32string& out) {
  // Parses digits as hex into value, failing on the first non-hex character. Empty input would
  // give true with 0, but both callers pass at least four digits. Six digits at most reach
  // 0xFFFFFF, so the 32-bit value cannot overflow.
  auto hex = [](std::string_view digits, std::uint32_t& value) {
    value = 0;
    for (char c : digits) {
      const int d = HexDigit(c);
      if (d < 0) return false;
      value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
  };
  // Needs "uni" followed by one or more complete groups of four. "uni00410042" gives two groups,
  // two code points. "uni004" fails this test and falls to the 'u' branch, where 'n' is not hex.
  if (name.size() >= 7 && name.substr(0, 3) == "uni" && (name.size() - 3) % 4 == 0) {
    std::u32string text;
    for (std::size_t i = 3; i < name.size(); i += 4) {
      std::uint32_t unit = 0;
      if (!hex(name.substr(i, 4), unit)) return false;
      // A low surrogate right after a high one replaces it with the combined code point. For
      // "uniD83DDE00": 0x10000 + ((0xD83D - 0xD800) << 10) + (0xDE00 - 0xDC00) = 0x10000 + 0xF400
      // + 0x200 = 0x1F600.
      if (unit >= 0xDC00 && unit <= 0xDFFF && !text.empty() && text.back() >= 0xD800 &&
          text.back() <= 0xDBFF) {
        text.back() = 0x10000 + ((text.back() - 0xD800) << 10) + (unit - 0xDC00);
      } else {
        // Any other unit, including an unpaired surrogate, is appended as it is.
        text += static_cast<char32_t>(unit);
      }
    }
    // out is written only on success, so a failing name leaves it untouched.
    out = std::move(text);
    return true;
  }
  // The 'u' form: four to six hex digits, one code point, no surrogate pairing. "u1F600" gives
  // 0x1F600. Values above 0x10FFFF are refused.
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u') {
    std::uint32_t value = 0;
    if (!hex(name.substr(1), value) || value > 0x10FFFF) return false;
    out.assign(1, static_cast<char32_t>(value));
    return true;
  }
  return false;
}

// Resolves one name without '.' or '_' handling. The list comes first, then a single digit, then
// the Unicode forms. So a name in the list, such as "one", never reaches UnicodeFormName.
bool SingleName(std::string_view name, std::u32string& out) {
  const auto* end = std::end(kGlyphNames);
  // lower_bound only works while kGlyphNames stays sorted by byte order. An entry added out of
  // place makes lookups miss names near it.
  const auto* found = std::lower_bound(std::begin(kGlyphNames), end, name,
                                       [](const GlyphName& entry, std::string_view key) {
                                         return std::string_view(entry.name) < key;
                                       });
  // lower_bound returns the first entry not less than name, so equality must be checked. For "Ab"
  // it lands on "Abreve", which does not match.
  if (found != end && std::string_view(found->name) == name) {
    out.assign(1, found->code);
    return true;
  }
  // A digit named by itself ("1" for "one"), as some Type3 fonts name theirs.
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    out.assign(1, static_cast<char32_t>(name[0]));
    return true;
  }
  return UnicodeFormName(name, out);
}

}  // namespace

// Only these four names are recognised, case-sensitively. Anything else, including a Symbol name,
// gives None; the Symbol table is reachable only through EncodingTable.
BaseEncoding BaseEncodingNamed(std::string_view name) {
  if (name == "WinAnsiEncoding") return BaseEncoding::WinAnsi;
  if (name == "MacRomanEncoding") return BaseEncoding::MacRoman;
  if (name == "StandardEncoding") return BaseEncoding::Standard;
  if (name == "PDFDocEncoding") return BaseEncoding::PdfDoc;
  return BaseEncoding::None;
}

// The returned reference points to a static table and stays valid for the whole program.
const std::array<char32_t, 256>& EncodingTable(BaseEncoding encoding) {
  // Built once, on the first call. The order must follow BaseEncoding's numbering, because the
  // next return indexes this array by the enumerator's integer value.
  static const std::array<char32_t, 256> kTables[] = {
      MakeTable(BaseEncoding::Standard), MakeTable(BaseEncoding::WinAnsi),
      MakeTable(BaseEncoding::MacRoman), MakeTable(BaseEncoding::PdfDoc),
      MakeTable(BaseEncoding::Symbol),   MakeTable(BaseEncoding::None)};
  return kTables[static_cast<int>(encoding)];
}

// out is cleared first and is written only when true is returned, so on false it is always empty.
// For example, "f_f_i.alt" drops ".alt", misses the list, and is split into "f", "f" and "i". Each
// of these resolves, and the three code points are joined.
bool GlyphNameToUnicode(std::string_view name, std::u32string& out) {
  out.clear();
  // "a.sc", "one.oldstyle": the part before the first '.' names the character.
  const std::size_t dot = name.find('.');
  // dot > 0 keeps names that start with '.', such as ".notdef", whole. Those are found in no form
  // and have no '_', so they return false.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  if (name.empty()) return false;
  if (SingleName(name, out)) return true;
  // "f_f_i": a ligature of its components.
  if (name.find('_') == std::string_view::npos) return false;
  std::u32string text, part;
  std::size_t start = 0;
  // Using <= lets the last component, which has no '_' after it, be read. A leading, trailing or
  // doubled '_' yields an empty component, which SingleName rejects.
  while (start <= name.size()) {
    std::size_t end = name.find('_', start);
    if (end == std::string_view::npos) end = name.size();
    // One unknown component fails the whole ligature. Components may themselves be "uni" or 'u'
    // forms, for example "uni0066_i".
    if (!SingleName(name.substr(start, end - start), part)) return false;
    text += part;
    start = end + 1;
  }
  out = std::move(text);
  return true;
}

}  // namespace quorvan::kits::pdf
