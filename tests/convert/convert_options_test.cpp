// The command line of picvane-convert.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "convert_options.h"
#include "input/file_types.h"

namespace pv::convert {
namespace {

using namespace Qt::Literals::StringLiterals;

// These tests feed command lines to ParseConvertArguments and check the ParseResult that comes
// back: the options when ok is true, the error text when it is false. Args cuts a line at blanks
// and does nothing else a shell would, so no argument here can hold a blank or be empty, and an
// empty line gives an empty list. Most cases sit in tables of lines walked by a loop, with the
// line as the trace of a failure. Each line is parsed by a call of its own. The last tests hold
// the usage text to the option names and to the loader's own format names.
QStringList Args(const char* line) { return QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts); }

// The check gets the options only after the loop has seen that the line parsed. An ASSERT inside a
// check would leave just that lambda, not the test, so the checks use EXPECT.
struct GoodCase {
  const char* line;
  std::function<void(const ConvertOptions&)> check;
};

// One input and one output are the least that a conversion takes, so whatever else is read here is
// what the parser leaves when an option is not given.
TEST(ConvertOptions, Defaults) {
  const ParseResult r = ParseConvertArguments(Args("in.png -o out.qla"));
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  const ConvertOptions& o = r.options;
  EXPECT_EQ(o.mode, ConvertOptions::Mode::kConvert);
  EXPECT_EQ(o.inputs, QStringList{u"in.png"_s});
  EXPECT_EQ(o.output, u"out.qla"_s);
  EXPECT_EQ(o.frames, 30);
  // The method numbers checked in this document fit twice the place in the list zoom-pan,
  // dissolve, wipe-down, wipe-right, plus one for --there-and-back: zoom-pan is 0 here, dissolve 2
  // x 1 = 2, wipe-down there and back 2 x 2 + 1 = 5.
  EXPECT_EQ(o.method(), 0);
  // Compared with a default-made DitherChoice, not with a named method: the parser must add
  // nothing of its own, whatever the default method is.
  EXPECT_EQ(o.dither(), DitherChoice{});
  // The code packs R, G and B, each 0 to 3, as 16 R + 4 G + B. White is 48 + 12 + 3 = 63; further
  // down 3,0,0 gives 48 and 1,2,3 gives 16 + 8 + 3 = 27.
  EXPECT_EQ(o.colourCode, 63);
  // A cut that is not given stays marked so, since its default depends on the inputs, which the
  // parser only knows by name: the run puts the start on the first input frame and the end on the
  // last.
  EXPECT_FALSE(o.start.given);
  EXPECT_FALSE(o.end.given);
  EXPECT_EQ(o.effect, 0);
  EXPECT_FALSE(o.hasText);
  // Greys are panel levels from 0, the darkest, to 3, the brightest, so plain text is stamped in
  // the brightest level.
  EXPECT_EQ(o.textGrey, 3);
  EXPECT_EQ(o.decorationGrey, 0);
  EXPECT_EQ(o.pointSize, 10);
  EXPECT_FALSE(o.quiet);
  EXPECT_FALSE(o.verbose);
}

TEST(ConvertOptions, GoodLines) {
  const GoodCase cases[] = {
      {"a.png b.avi c.jpg -o x.QLL",
       [](const ConvertOptions& o) {
         EXPECT_EQ(o.inputs, (QStringList{u"a.png"_s, u"b.avi"_s, u"c.jpg"_s}));
         // The ending .qll is accepted in either case, and the name is kept as typed.
         EXPECT_EQ(o.output, u"x.QLL"_s);
       }},
      {"--frames 90 --method wipe-right --there-and-back a.png -o x.qla",
       [](const ConvertOptions& o) {
         EXPECT_EQ(o.frames, 90);
         // wipe-right is the fourth method, so 2 x 3 = 6, and --there-and-back makes it 7. The
         // flag stands after the method here, so the number can only be settled once both are
         // known.
         EXPECT_EQ(o.method(), 7);
       }},
      {"--method=dissolve --frames=1 a.png -o x.qla",
       [](const ConvertOptions& o) {
         // The form --option=value must give the same as the option followed by its value.
         EXPECT_EQ(o.method(), 2);
         EXPECT_EQ(o.frames, 1);
       }},
      {"--method wipe-down --there-and-back a.png -o x.qla",
       [](const ConvertOptions& o) { EXPECT_EQ(o.method(), 5); }},
      {"--start 1,2,30,40 --end 5,6,70,80@12 a.avi -o x.qla",
       [](const ConvertOptions& o) {
         EXPECT_TRUE(o.start.given);
         // Frames count from 1 on the command line, so 0 is free to mean that no @FRAME was given;
         // @0 itself is refused in BadLines.
         EXPECT_EQ(o.start.frame, 0);
         // QRect is used only to compare all four edges at once. Made from two points it counts
         // the second one as inside, so its width is not that of the cut, where R and B lie just
         // outside.
         EXPECT_EQ(QRect(QPoint(o.start.left, o.start.top), QPoint(o.start.right, o.start.bottom)),
                   QRect(QPoint(1, 2), QPoint(30, 40)));
         EXPECT_EQ(o.end.frame, 12);
         EXPECT_EQ(o.end.right, 70);
       }},
      {"--dither ordered a.png -o x.qla",
       [](const ConvertOptions& o) { EXPECT_EQ(o.ditherMethod, DitherMethod::kOrdered); }},
      {"--dither NONE a.png -o x.qla",
       [](const ConvertOptions& o) { EXPECT_EQ(o.ditherMethod, DitherMethod::kNearest); }},
      {"--dither optimised --eye-sigma 2.5 a.png -o x.qla",
       [](const ConvertOptions& o) {
         // The fields are the method, serpentine, stable and the eye width. 2.5 and 0.5 have exact
         // float values, which is why the comparisons can be for equality.
         EXPECT_EQ(o.dither(), (DitherChoice{DitherMethod::kOptimised, false, false, 2.5f}));
       }},
      {"--eye-sigma=0.5 a.png -o x.qla",
       [](const ConvertOptions& o) { EXPECT_EQ(o.dither().eyeSigma, 0.5f); }},
      {"--colour 3,0,0 a.png -o x.qla", [](const ConvertOptions& o) { EXPECT_EQ(o.colourCode, 48); }},
      {"--colour 1,2,3 a.png -o x.qla", [](const ConvertOptions& o) { EXPECT_EQ(o.colourCode, 27); }},
      {"--effect contrast --strength -1000 a.png -o x.qla",
       [](const ConvertOptions& o) {
         EXPECT_EQ(o.effect, 2);
         // The lowest strength allowed; it also shows that a word starting with a dash is taken as
         // the value when an option is waiting for one.
         EXPECT_EQ(o.strength, -1000);
       }},
      {"--effect median-equalize a.png -o x.qla", [](const ConvertOptions& o) { EXPECT_EQ(o.effect, 6); }},
      {"--text A\\nB\\nC --font DejaVu --size 36 --bold --italic --underline --strike-out --angle 360 "
       "--decoration sunken --text-grey 0 --decoration-grey 3 --at -4,7 --text-frames 2-5 a.png -o x.qla",
       [](const ConvertOptions& o) {
         EXPECT_TRUE(o.hasText);
         // The C++ literal holds a backslash followed by the letter n, as a user types it, and the
         // parser splits the text there. No real line break passes through Args.
         EXPECT_EQ(o.textLines, (QStringList{u"A"_s, u"B"_s, u"C"_s}));
         EXPECT_EQ(o.font, u"DejaVu"_s);
         EXPECT_EQ(o.pointSize, 36);
         EXPECT_TRUE(o.bold && o.italic && o.underline && o.strikeOut);
         // 360 is the inclusive upper end and is kept as it is, not folded to 0.
         EXPECT_EQ(o.angle, 360);
         EXPECT_EQ(o.decoration, 4);
         EXPECT_EQ(o.textGrey, 0);
         EXPECT_EQ(o.decorationGrey, 3);
         // A negative position is valid and puts the start of the text off the picture; both
         // coordinates may run from -10000 to 10000.
         EXPECT_EQ(o.atX, -4);
         EXPECT_EQ(o.atY, 7);
         // The range is kept as given, counted from 1. It is also held against --frames, here the
         // default 30, which is why BadLines can refuse 1-31 though 31 is below the general limit
         // of 90.
         EXPECT_EQ(o.textFirst, 2);
         EXPECT_EQ(o.textLast, 5);
       }},
      {"--export-png out --quiet --settings s.INI --threads 3 --verbose a.png -o x.qla",
       [](const ConvertOptions& o) {
         // --quiet and --verbose do not exclude each other: both are set by this line.
         EXPECT_TRUE(o.verbose);
         EXPECT_EQ(o.threads, 3);
         EXPECT_EQ(o.exportPngDir, u"out"_s);
         EXPECT_TRUE(o.quiet);
         EXPECT_EQ(o.settingsFile, u"s.INI"_s);
       }},
      {"-o x.qla -- -odd-name.png",
       [](const ConvertOptions& o) { EXPECT_EQ(o.inputs, QStringList{u"-odd-name.png"_s}); }},
      {"--info f.qla",
       [](const ConvertOptions& o) {
         EXPECT_EQ(o.mode, ConvertOptions::Mode::kInfo);
         EXPECT_EQ(o.infoFile, u"f.qla"_s);
       }},
      {"a.png --export-gif x.gif",  // an animated preview alone needs no panel file
       [](const ConvertOptions& o) {
         EXPECT_TRUE(o.output.isEmpty());
         EXPECT_EQ(o.exportGif, u"x.gif"_s);
         EXPECT_EQ(o.exportScale, 4);
         EXPECT_EQ(o.exportLook, ExportLook::kPlain);
         EXPECT_EQ(o.delayMs, 100);
       }},
      {"a.png --export-apng x.png --export-scale 1 --export-look DOTS --delay=40 -o x.qla",
       [](const ConvertOptions& o) {
         EXPECT_EQ(o.exportApng, u"x.png"_s);
         EXPECT_EQ(o.exportScale, 1);
         // Names of choices match in any case, as with --dither NONE above.
         EXPECT_EQ(o.exportLook, ExportLook::kDots);
         EXPECT_EQ(o.delayMs, 40);
       }},
      {"--thumbnail in.qla out.png --size 256",
       [](const ConvertOptions& o) {
         EXPECT_EQ(o.mode, ConvertOptions::Mode::kThumbnail);
         EXPECT_EQ(o.thumbnailInput, u"in.qla"_s);
         EXPECT_EQ(o.thumbnailOutput, u"out.png"_s);
         // 256 would be refused as a text size, so the range for --size has to depend on the mode.
         EXPECT_EQ(o.thumbnailSize, 256);
         EXPECT_EQ(o.pointSize, 10);  // --size is the thumbnail's here
       }},
      {"--thumbnail in.qll out.png", [](const ConvertOptions& o) { EXPECT_EQ(o.thumbnailSize, 128); }},
      {"--text A --size 36 a.png -o x.qla", [](const ConvertOptions& o) { EXPECT_EQ(o.pointSize, 36); }},
      {"- -o -",
       [](const ConvertOptions& o) {
         // A lone dash is a name, not an option: standard input among the inputs, standard output
         // after -o.
         EXPECT_EQ(o.inputs, QStringList{u"-"_s});
         EXPECT_EQ(o.output, u"-"_s);
         EXPECT_FALSE(o.outputStill);
       }},
      {"a.png - b.png -o QLL:-",
       [](const ConvertOptions& o) {
         EXPECT_EQ(o.inputs, (QStringList{u"a.png"_s, u"-"_s, u"b.png"_s}));
         EXPECT_EQ(o.output, u"-"_s);
         // Standard output has no file ending to tell a still from an animation, so the prefix
         // QLL: does it. It is taken off, leaving the output as a dash, while a bare dash means an
         // animation.
         EXPECT_TRUE(o.outputStill);
       }},
      {"a.png --export-apng - -o x.qla --export-gif x.gif",
       [](const ConvertOptions& o) {
         // Only one output may go to standard output; the others on this line are files, so it is
         // accepted.
         EXPECT_EQ(o.exportApng, u"-"_s);
         EXPECT_EQ(o.output, u"x.qla"_s);
       }},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.line);
    const ParseResult r = ParseConvertArguments(Args(c.line));
    // A line that does not parse ends the whole test here, so no check ever looks at the options
    // of a failed parse, and the cases after it do not run.
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    c.check(r.options);
  }
  // Help and version need neither input nor output, and other words on the line do not stand in
  // their way. Only the mode is looked at.
  EXPECT_EQ(ParseConvertArguments(Args("--help")).options.mode, ConvertOptions::Mode::kHelp);
  EXPECT_EQ(ParseConvertArguments(Args("-h anything")).options.mode, ConvertOptions::Mode::kHelp);
  EXPECT_EQ(ParseConvertArguments(Args("a.png --version")).options.mode, ConvertOptions::Mode::kVersion);
}

// The names come from kDitherMethods itself, so a method added to that table is covered without a
// change here.
TEST(ConvertOptions, EveryDitherNameGivesItsMethodWithTheFlags) {
  for (const DitherMethodEntry& entry : kDitherMethods) {
    SCOPED_TRACE(entry.name);
    // The length is passed along with the pointer, so the name need not end in a null character.
    const QString name = QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size()));
    const ParseResult raster = ParseConvertArguments({u"--dither"_s, name, u"a.png"_s, u"-o"_s, u"x.qla"_s});
    ASSERT_TRUE(raster.ok) << raster.error.toStdString();
    EXPECT_EQ(raster.options.dither(), DitherChoice{entry.method});
    // This line also covers the = form and the name in capitals, with the flag standing before the
    // method it applies to.
    const ParseResult snake = ParseConvertArguments({u"--serpentine"_s, u"--dither="_s + name.toUpper(), u"a.png"_s,
                                                     u"-o"_s, u"x.qla"_s});
    ASSERT_TRUE(snake.ok) << snake.error.toStdString();
    // The parser keeps the flag for every method, even the ordered ones; it is the conversion that
    // ignores it there.
    EXPECT_EQ(snake.options.dither(), (DitherChoice{entry.method, true, false}));
    const ParseResult stable = ParseConvertArguments({u"--stable"_s, u"--serpentine"_s, u"--dither"_s, name,
                                                      u"a.png"_s, u"-o"_s, u"x.qla"_s});
    ASSERT_TRUE(stable.ok) << stable.error.toStdString();
    EXPECT_EQ(stable.options.dither(), (DitherChoice{entry.method, true, true}));
  }
}

// Each line is meant to fail for the reason beside it, so the rest of it should stay valid: a
// second mistake would let the test pass when the first is no longer caught.
TEST(ConvertOptions, BadLines) {
  const char* cases[] = {
      "",                                                 // nothing
      "a.png",                                            // no output
      "-o x.qla",                                         // no input
      "a.png -o x.png",                                   // output neither .qla nor .qll
      "a.png -o x",                                       //
      "--bogus a.png -o x.qla",                           // unknown option
      "a.png -o",                                         // missing value
      "--frames 0 a.png -o x.qla",                        // frames 1..90
      "--frames 91 a.png -o x.qla",                       //
      "--frames ten a.png -o x.qla",                      //
      "--method spin a.png -o x.qla",                     //
      "--start 1,2,3 a.png -o x.qla",                     // four numbers
      "--start 10,0,10,20 a.png -o x.qla",                // no width
      "--start 0,20,10,10 a.png -o x.qla",                // negative height
      "--start -1,0,10,10 a.png -o x.qla",                // off the picture
      "--end 0,0,10,10@0 a.png -o x.qla",                 // frames count from 1
      "--end 0,0,10,10@x a.png -o x.qla",                 //
      "--dither floyd a.png -o x.qla",                    //
      "--dither bayer8 a.png -o x.qla",                   //
      "--dither sierra_lite a.png -o x.qla",              //
      "--serpentine=yes a.png -o x.qla",                  // a flag takes no value
      "--colour 4,0,0 a.png -o x.qla",                    // 0..3 each
      "--colour 1,1 a.png -o x.qla",                      //
      "--effect blur a.png -o x.qla",                     //
      "--strength 1001 a.png -o x.qla",                   //
      "--text 1\\n2\\n3\\n4\\n5\\n6\\n7 a.png -o x.qla",  // at most six lines
      "--text A --size 9 a.png -o x.qla",                 // 10..36
      "--text A --size 37 a.png -o x.qla",                //
      "--text A --angle 361 a.png -o x.qla",              //
      "--text A --decoration glow a.png -o x.qla",        //
      "--text A --text-grey 4 a.png -o x.qla",            //
      "--text A --at 1 a.png -o x.qla",                   //
      "--text A --text-frames 5-2 a.png -o x.qla",        // start above end
      "--text A --text-frames 1-31 a.png -o x.qla",       // beyond the 30 frames made
      "--text-frames 1-2 a.png -o x.qla",                 // without text
      "--info f.qla a.png",                               // info takes nothing else
      "--threads 0 a.png -o x.qla",                       // 1..64
      "a.png --export-png out",                           // PNG pictures alone need -o
      "a.png --export-gif x.gif --export-scale 0",        // 1..32
      "a.png --export-gif x.gif --export-scale 33",       //
      "a.png --export-gif x.gif --export-look round",     //
      "a.png --export-gif x.gif --delay 9",               // 10..60000 ms
      "a.png --export-gif x.gif --delay 60001",           //
      "a.png --export-apng",                              // missing value
      "--thumbnail in.qla",                               // needs IN and OUT
      "--thumbnail in.qla out.png --size 0",              // 1..4096
      "--thumbnail in.qla out.png --size 4097",           //
      "--thumbnail in.qla out.png a.png",                 // nothing else
      "--text A --size 128 a.png -o x.qla",               // 128 is a thumbnail size only
      "- a.png - -o x.qla",                               // standard input once
      "a.png -o - --export-gif -",                        // one output on standard output
      "a.png --export-gif - --export-apng -",             //
      "a.png -o x.qla --export-png -",                    // the PNG pictures need a folder
      "a.png -o qlx:-",                                   //
  };
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    const ParseResult r = ParseConvertArguments(Args(line));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    // The message has to fit on one line, whatever value it quotes.
    EXPECT_FALSE(r.error.contains(u'\n'));
  }
}

// The whole message is pinned: the option, the value as typed and, in brackets, what is allowed.
// With --frames=ten only the part after the equals sign is quoted.
TEST(ConvertOptions, ABadValueSaysWhatTheOptionTakes) {
  struct Case {
    const char* line;
    // Raw strings, so the \n in the --text message is a backslash and an n, the same two
    // characters that the escaped form in the line gives.
    const char* error;
  };
  // The cut limits in numbers: 8193 x 8193 is 67125249 pixels, above 67108864. The cut from
  // 67108864 to 67108865 is a single pixel but is refused because its right edge lies beyond the
  // limit, so edges and area are both checked.
  const Case cases[] = {
      {"--frames 200 a.png -o x.qla", R"(bad value for --frames: "200" (1 to 90))"},
      {"--frames=ten a.png -o x.qla", R"(bad value for --frames: "ten" (1 to 90))"},
      {"--strength -1001 a.png -o x.qla", R"(bad value for --strength: "-1001" (-1000 to 1000))"},
      {"--colour 1,4,0 a.png -o x.qla", R"(bad value for --colour: "1,4,0" (R,G,B, each 0 to 3))"},
      {"--colour 1,1 a.png -o x.qla", R"(bad value for --colour: "1,1" (R,G,B, each 0 to 3))"},
      {"--text A --size 37 a.png -o x.qla",
       R"(bad value for --size: "37" (10 to 36; up to 4096 with --thumbnail))"},
      {"--thumbnail in.qla out.png --size 4097", R"(bad value for --size: "4097" (1 to 4096))"},
      {"--text A --angle 361 a.png -o x.qla", R"(bad value for --angle: "361" (0 to 360))"},
      {"--text A --text-grey 4 a.png -o x.qla", R"(bad value for --text-grey: "4" (0 to 3))"},
      {"--text A --at 0,10001 a.png -o x.qla",
       R"(bad value for --at: "0,10001" (X,Y, each -10000 to 10000))"},
      {"--text A --text-frames 5-2 a.png -o x.qla",
       R"(bad value for --text-frames: "5-2" (A-B, A no more than B, each 1 to 90))"},
      {"--text 1\\n2\\n3\\n4\\n5\\n6\\n7 a.png -o x.qla",
       R"(bad value for --text: "1\n2\n3\n4\n5\n6\n7" (1 to 6 lines separated by \n))"},
      {"--threads 65 a.png -o x.qla", R"(bad value for --threads: "65" (1 to 64))"},
      {"--eye-sigma 0.4 a.png -o x.qla", R"(bad value for --eye-sigma: "0.4" (0.5 to 3.0))"},
      {"--eye-sigma 3.01 a.png -o x.qla", R"(bad value for --eye-sigma: "3.01" (0.5 to 3.0))"},
      {"--eye-sigma wide a.png -o x.qla", R"(bad value for --eye-sigma: "wide" (0.5 to 3.0))"},
      {"a.png --export-gif x.gif --export-scale 33", R"(bad value for --export-scale: "33" (1 to 32))"},
      {"a.png --export-gif x.gif --delay 9", R"(bad value for --delay: "9" (10 to 60000))"},
      {"--method spin a.png -o x.qla",
       R"(bad value for --method: "spin" (one of zoom-pan, dissolve, wipe-down, wipe-right))"},
      {"a.png --export-gif x.gif --export-look round",
       R"(bad value for --export-look: "round" (one of plain, dots))"},
      {"--start 10,0,10,20 a.png -o x.qla",
       R"(bad value for --start: "10,0,10,20" (L,T,R,B[@FRAME], 0 <= L < R, 0 <= T < B, FRAME from 1))"},
      {"--start 0,0,2147483647,2147483647 a.png -o x.qla",
       R"(bad value for --start: "0,0,2147483647,2147483647" (R and B at most 67108864, and (R - L) x (B - T) at most 67108864 pixels: no picture is larger))"},
      {"--end 0,0,8193,8193 a.png -o x.qla",
       R"(bad value for --end: "0,0,8193,8193" (R and B at most 67108864, and (R - L) x (B - T) at most 67108864 pixels: no picture is larger))"},
      {"--end 67108864,0,67108865,1 a.png -o x.qla",
       R"(bad value for --end: "67108864,0,67108865,1" (R and B at most 67108864, and (R - L) x (B - T) at most 67108864 pixels: no picture is larger))"},
  };
  for (const Case& c : cases) {
    const ParseResult r = ParseConvertArguments(Args(c.line));
    EXPECT_FALSE(r.ok) << c.line;
    EXPECT_EQ(r.error, QString::fromUtf8(c.error)) << c.line;
  }
  // 8192 x 8192 is exactly 67108864, so the limit itself is still allowed.
  EXPECT_TRUE(ParseConvertArguments(Args("--end 0,0,8192,8192 a.png -o x.qla")).ok)
      << "the largest picture's cut";
  // The names of the other lists are those the usage gives.
  const QString dither = ParseConvertArguments(Args("--dither floyd a.png -o x.qla")).error;
  // Only the end is compared, as the message starts with the refused value. That value, floyd,
  // also shows that a name cannot be shortened. The order of the names is part of the check.
  EXPECT_TRUE(
      dither.endsWith(u"(one of burkes, jarvis, none, ordered, floyd-steinberg, atkinson, stucki, sierra, "
                      u"sierra-lite, bayer2, bayer4, blue-noise, optimised)"_s))
      << dither.toStdString();
}

TEST(ConvertOptions, UsageNamesEveryOption) {
  const QString usage = ConvertUsage();
  // This list is kept by hand, not taken from the parser, so a new option is only covered once it
  // is added here. The dither names are checked along with the options.
  for (const char* option : {"--frames",
                             "--method",
                             "--there-and-back",
                             "--start",
                             "--end",
                             "--dither",
                             "--colour",
                             "--settings",
                             "--effect",
                             "--strength",
                             "--text",
                             "--font",
                             "--size",
                             "--bold",
                             "--italic",
                             "--underline",
                             "--strike-out",
                             "--angle",
                             "--decoration",
                             "--text-grey",
                             "--decoration-grey",
                             "--at",
                             "--text-frames",
                             "--export-png",
                             "--info",
                             "--quiet",
                             "--help",
                             "--threads",
                             "--export-gif",
                             "--export-apng",
                             "--max-input-size",
                             "--export-scale",
                             "--export-look",
                             "--delay",
                             "--thumbnail",
                             "--serpentine",
                             "--stable",
                             "floyd-steinberg",
                             "atkinson",
                             "stucki",
                             "sierra-lite",
                             "bayer2",
                             "bayer4",
                             "blue-noise",
                             "--verbose",
                             "--version"}) {
    EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
  }
}

// The usage names the formats of the loader's file types, as its table gives them.
TEST(ConvertOptions, UsageNamesTheLoadersFileTypes) {
  // simplified() turns line breaks and runs of blanks into single blanks, so the phrase is found
  // wherever the usage text wraps.
  const QString usage = ConvertUsage().simplified();
  EXPECT_TRUE(
      usage.contains(u"pictures ("_s + StillFormatNames() + u") and movies ("_s + MovieFormatNames() + u')'))
      << usage.left(400).toStdString();
}

}  // namespace
}  // namespace pv::convert
