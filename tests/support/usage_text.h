// The usage text as a user reads it, written here once and independently of
// the program, so that a change to the program's text fails the tests.
#pragma once

namespace testsupport {

inline constexpr const char* k_usage_text =
    "Usage: MGX [-|/Switch] [D:Path]FileName.Ext [-|/MoreSwitch]         \n"
    "You can Use Wildcard ( * or ? ) in Path or Ext, but Can't in FileName.\n"
    "MGX 1.20 Support 8 Switch --- /A, /D, /E, /F, /N, /P?, /S and /X     \n"
    "/A Copy Only One Area: Default are All areas   /A??? = Only Area ???  \n"
    "/D           DupCheck: Default is Disable      /D = Enable            \n"
    "/E     DestFile's Ext: Default is \".000\"       /E = \".BWS\"        \n"
    "/F    Del old Package: Default is Disable      /F = Enable            \n"
    "/N    Copy Newfile.BW: Default is Disable      /N = Enable            \n"
    "/P DestFile's PakProg: Default = LastPackage's PakProg                \n"
    "\t\t       /PA = ARJ, /PL = LZH, /PR = RAR, /PZ = ZIP     \n"
    "/S       Sort by Date: Default is Disable      /S = Enable            \n"
    "/X   Copy Reader Flag: Default is Enable       /X = Disable           \n"
    "Please Read 'man mgx' for More Information.                           \n";

}  // namespace testsupport
