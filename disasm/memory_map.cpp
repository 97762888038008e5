/*
 * Holds the fixed table of names for ROM and I/O addresses and hands it out by reference. Callers
 * get the whole array and do their own searching, so the order and contents of the table are the
 * only contract.
 */
#include "disasm/project.h"

namespace vellum::disasm {

namespace {

// The C64 memory map names of ROM and I/O addresses.
constexpr std::array<MemoryMapName, 157> kMemoryMap = {{
    {0x0000, "ddirreg"},  {0x0001, "cpuport"},  {0x0100, "stack"},    {0x0400, "scrnmem"},
    {0xD000, "spritex0"}, {0xD001, "spritey0"}, {0xD002, "spritex1"}, {0xD003, "spritey1"},
    {0xD004, "spritex2"}, {0xD005, "spritey2"}, {0xD006, "spritex3"}, {0xD007, "spritey3"},
    {0xD008, "spritex4"}, {0xD009, "spritey4"}, {0xD00A, "spritex5"}, {0xD00B, "spritey5"},
    {0xD00C, "spritex6"}, {0xD00D, "spritey6"}, {0xD00E, "spritex7"}, {0xD00F, "spritey7"},
    {0xD010, "spritmsb"}, {0xD011, "vicregy"},  {0xD012, "raster"},   {0xD013, "litepenx"},
    {0xD014, "litepeny"}, {0xD015, "spriteon"}, {0xD016, "vicregx"},  {0xD017, "sprtyexp"},
    {0xD018, "vicbase"},  {0xD019, "vicirqf"},  {0xD01A, "vicirqm"},  {0xD01B, "sprprio"},
    {0xD01C, "sprtmclr"}, {0xD01D, "sprexpx"},  {0xD01E, "spritcol"}, {0xD01F, "sprbkcol"},
    {0xD020, "bordrclr"}, {0xD021, "bckgrnd0"}, {0xD022, "bckgrnd1"}, {0xD023, "bckgrnd2"},
    {0xD024, "bckgrnd3"}, {0xD025, "sprmclr0"}, {0xD026, "sprmclr1"}, {0xD027, "sprtcol0"},
    {0xD028, "sprtcol1"}, {0xD029, "sprtcol2"}, {0xD02A, "sprtcol3"}, {0xD02B, "sprtcol4"},
    {0xD02C, "sprtcol5"}, {0xD02D, "sprtcol6"}, {0xD02E, "sprtcol7"}, {0xD400, "freq1_lo"},
    {0xD401, "freq1_hi"}, {0xD402, "wdth1_lo"}, {0xD403, "wdth1_hi"}, {0xD404, "voictyp1"},
    {0xD405, "a_d_1"},    {0xD406, "s_r_1"},    {0xD407, "freq2_lo"}, {0xD408, "freq2_hi"},
    {0xD409, "wdth2_lo"}, {0xD40A, "wdth2_hi"}, {0xD40B, "voictyp2"}, {0xD40C, "a_d_2"},
    {0xD40D, "s_r_2"},    {0xD40E, "freq3_lo"}, {0xD40F, "freq3_hi"}, {0xD410, "wdth3_lo"},
    {0xD411, "wdth3_hi"}, {0xD412, "voictyp3"}, {0xD413, "a_d_3"},    {0xD414, "s_r_3"},
    {0xD415, "fltfreql"}, {0xD416, "fltfreqh"}, {0xD417, "filter"},   {0xD418, "filtmod"},
    {0xD419, "paddle_x"}, {0xD41A, "paddle_y"}, {0xD41B, "sid_rnd"},  {0xD41C, "adsrout"},
    {0xD800, "colormem"}, {0xDC00, "cia1prta"}, {0xDC01, "cia1prtb"}, {0xDC02, "cia1ddra"},
    {0xDC03, "cia1ddrb"}, {0xDC04, "c1tim_al"}, {0xDC05, "c1tim_ah"}, {0xDC06, "c1tim_bl"},
    {0xDC07, "c1tim_bh"}, {0xDC08, "cia1dsec"}, {0xDC09, "cia1sec"},  {0xDC0A, "cia1min"},
    {0xDC0B, "cia1hour"}, {0xDC0C, "cia1sdr"},  {0xDC0D, "cia1icr"},  {0xDC0E, "cia1cra"},
    {0xDC0F, "cia1crb"},  {0xDD00, "cia2prta"}, {0xDD01, "cia2prtb"}, {0xDD02, "cia2ddra"},
    {0xDD03, "cia2ddrb"}, {0xDD04, "c2tim_al"}, {0xDD05, "c2tim_ah"}, {0xDD06, "c2tim_bl"},
    {0xDD07, "c2tim_bh"}, {0xDD08, "cia2dsec"}, {0xDD09, "cia2sec"},  {0xDD0A, "cia2min"},
    {0xDD0B, "cia2hour"}, {0xDD0C, "cia2sdr"},  {0xDD0D, "cia2icr"},  {0xDD0E, "cia2cra"},
    {0xDD0F, "cia2crb"},  {0xE4DA, "clrclmem"}, {0xEA31, "irq"},      {0xFF81, "vicinit"},
    {0xFF84, "ciainit"},  {0xFF87, "ramtest"},  {0xFF8A, "ioinit"},   {0xFF8D, "iovec"},
    {0xFF90, "setmsg"},   {0xFF93, "second"},   {0xFF96, "satalk"},   {0xFF99, "memtop"},
    {0xFF9C, "membot"},   {0xFF9F, "scankey"},  {0xFFA2, "settmo"},   {0xFFA5, "iecin"},
    {0xFFA8, "iecout"},   {0xFFAB, "untalk"},   {0xFFAE, "unlist"},   {0xFFB1, "listen"},
    {0xFFB4, "talk"},     {0xFFB7, "readst"},   {0xFFBA, "setlfs"},   {0xFFBD, "setname"},
    {0xFFC0, "open"},     {0xFFC3, "close"},    {0xFFC6, "chkin"},    {0xFFC9, "chkout"},
    {0xFFCC, "clrch"},    {0xFFCF, "chrin"},    {0xFFD2, "chrout"},   {0xFFD5, "load"},
    {0xFFD8, "save"},     {0xFFDB, "settime"},  {0xFFDE, "gettime"},  {0xFFE1, "stop"},
    {0xFFE4, "getin"},    {0xFFE7, "clall"},    {0xFFEA, "inctime"},  {0xFFED, "screen"},
    {0xFFF0, "plot"},     {0xFFF3, "iobase"},   {0xFFFA, "hwintnmi"}, {0xFFFC, "hwintrst"},
    {0xFFFE, "hwintirq"},
}};

}  // namespace

// Returns the one static table, never a copy. Every one of the 157 slots has an initialiser,
// listed in strictly ascending address order with each address once, from $0000 up to $FFFE. A
// caller may therefore binary-search it or stop scanning at the first larger address. Adding a
// name means raising the array size here, in the table and in the declaration, and keeping the
// ascending order.
const std::array<MemoryMapName, 157>& memory_map_names() {
    // The table is constexpr with internal linkage, so the reference stays valid for the whole run
    // of the program.
    return kMemoryMap;
}

}  // namespace vellum::disasm
