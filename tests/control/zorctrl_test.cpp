/*
** zorctrl_test.cpp
**   Output preparation of a SELECT: format defaults, CCSID triples, the
**   output-column tasks with their target keys and core data, FORMAT USER
**   column specs, the record-end column, the IXF header and virtual
**   columns, ICU converters; and the bytes the run step's converters write
**   for a record with the prepared core data.
*/
#include "control/zorctrl.h"
#include "control/zorctrlu.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ochaine.h"
#include "common/ochar.h"
#include "common/ocnvft.h"
#include "common/odict.h"
#include "common/ostack.h"
#include "control/zorcontrol.h"
#include "model/token.h"
#include "model/zoratom.h"
#include "model/zortask.h"
#include "expr/zorcol.h"
#include "model/orow.h"
#include "run/zorucore.h"
#include "tests/run/ucoretest.h"
#include "tests/zavtest.h"

namespace {

// Builds a SELECT under GLOBAL and UNLOAD tasks with a conversion context, prepares its output
// with _zorcontrolFormatZavSelect and checks the atoms and output-column sub-tasks it leaves. The
// fixture sets the conversion globals and task tree, select() adds the column chain, spec() adds
// FORMAT USER column specs, and prepare() runs the preparation and captures its messages. The
// helpers own, colOf and coreOf read a task's atoms by token slot. convert() then passes a record
// through every prepared sub-task with ucoreConvert, so one test can check the layout and the
// bytes written. Tests that loop over cases call TearDown then SetUp to start each case from a
// fresh tree.
const char *tok(int iSlot) { return gapnameTotalToken[iSlot]; }

// Appends the bytes of str as fixed text, so the ochar holds them as given in usCCSID, which is
// 850 unless stated; a caller wanting another code page must pass it.
ochar *text(const std::string &str, uint16_t usCCSID = 850)
{
  ochar *p = ocharCreate(0, usCCSID);
  ocharAppendFixedS(p, str.data(), static_cast<int32_t>(str.size()));
  return p;
}

// Copies ilBU bytes from the ochar's text; a null ochar or one with no data yields an empty
// string, so a missing value and an empty one compare alike.
std::string str(const ochar *p)
{
  return (p == nullptr || p->pcData == nullptr) ? std::string() : std::string(_charText(p), static_cast<size_t>(p->ilBU));
}

// The dictionary key is the address of the token name from gapnameTotalToken, not its text; the
// result is null when the task holds no atom for that slot.
zoratom *own(zortask *ptask, int iSlot)
{
  return static_cast<zoratom *>(odictLoad(ptask->pdictAtoms, reinterpret_cast<uintptr_t>(tok(iSlot))));
}

// Null when the task has no atom for the slot; otherwise the atom's column pointer, with no check
// of the atom's type.
zorcol *colOf(zortask *ptask, int iSlot)
{
  zoratom *p = own(ptask, iSlot);
  return p != nullptr ? p->value.pcol : nullptr;
}

// The core data the preparation hangs on a task under TOKEN_COREDATA, or null when there is none.
zorucoreData *coreOf(zortask *ptask)
{
  zoratom *p = own(ptask, TOKEN_COREDATA);
  return p != nullptr ? p->value.pcoreData : nullptr;
}

// Walks the sub-task chain from its top item through ptaskNext, in chain order; a task with no
// chain gives an empty vector.
std::vector<zortask *> subTasks(zortask *ptask)
{
  std::vector<zortask *> v;
  if (ptask->pchaineSubTasks == nullptr) return v;
  for (auto *p = static_cast<zortask *>(ptask->pchaineSubTasks->pitemTop); p != nullptr; p = p->ptaskNext)
    v.push_back(p);
  return v;
}

/* A selected column as the catalogue gives it. */
struct Col {
  const char *pcName;
  int32_t     iType;
  int32_t     iSubType;
  int32_t     iLength;
  // Copied to the column unchanged; 0 is given for the numeric and date columns below.
  int16_t     sCCSID;
  // True sets ZORCOL_NULL on the column, which makes the record carry an indicator byte before the
  // value.
  bool        boNull;
  // The default as the catalogue keeps it, quotes included; null means the column has no default.
  const char *pcDefault;
};

/* PARMLIB -> GLOBAL -> UNLOAD -> SELECT, with a conversion context. */
class CtrlTest : public ::testing::Test {
 protected:
  // Only GLOBAL, UNLOAD and SELECT are linked as sub-tasks; PARMLIB stands apart and reaches the
  // control block through zorcontrolCreate.
  zortask *pparmlib = nullptr, *pglobal = nullptr, *punload = nullptr, *pselect = nullptr;
  zorcontrol *pcontrol = nullptr;

  // ASSERT_EQ in SetUp returns from SetUp only, so a failed step leaves the later pointers null
  // for the test that follows.
  void SetUp() override
  {
    ASSERT_EQ(tokenInitKeyword(), 0);
    /* host, locale, internal, application: single-byte, mixed, double-byte */
    ASSERT_EQ(ocnvftCreateGlobal(nullptr, 'A', 0x80, 37, 0, 1200, 819, 819, 1200, 850, 1208, 1202, 850, 0, 0), 0);
    // External triple, which an ASCII SELECT with a SYSTABLE atom takes as its CCSIDs.
    ocnvftSetExternal(nullptr, 1252, 1252, 1200);
    // Database CCSID, which the ASIS scheme and IXF take as the single-byte and mixed members.
    ocnvftSetDB(nullptr, 819);
    pparmlib = zortaskCreateNamed(nullptr);
    pglobal = zortaskCreateNamed(nullptr);
    punload = zortaskCreateNamed(nullptr);
    pselect = zortaskCreate("SELECT");
    ASSERT_EQ(zortaskAddSubTask(pglobal, punload), 0);
    ASSERT_EQ(zortaskAddSubTask(punload, pselect), 0);
    pcontrol = zorcontrolCreate(pglobal, pparmlib);
    ASSERT_NE(pcontrol, nullptr);
    // ASCII is the scheme in force unless a test sets another on the SELECT; with no SYSTABLE it
    // gives the locale triple 819, 819, 1200.
    setInt(pparmlib, TOKEN_SCHEME, ZORCTRLU_SCHEME_ASCII);
  }
  // The test loops call this directly before SetUp, so it must cope with a tree whose SELECT was
  // never prepared, where no core data or column tasks exist.
  void TearDown() override
  {
    /* the SELECT's work buffer is shared by its core data and lives until exit in the program */
    zoratom *pcore = own(pselect, TOKEN_COREDATA);
    // Freed once through the SELECT's core data; each column task's core data points at the same
    // buffer and must not free it again.
    if (pcore != nullptr) std::free(pcore->value.pcoreData->pcWorkBuffer);
    /* and each column's ICU converters are its own */
    for (zortask *ptask : subTasks(pselect)) {
      if (zorucoreData *p = coreOf(ptask)) {
        ucnv_close(p->pconvToUtf16);
        ucnv_close(p->pconvFromUtf16);
      }
    }
    // Destroying GLOBAL takes its UNLOAD and SELECT sub-tasks with it; PARMLIB has no parent and
    // is destroyed on its own.
    zortaskDestroy(pglobal);
    zortaskDestroy(pparmlib);
    // The control block is released by hand: its stack of maximum return codes first, then the
    // block itself.
    ostackDestroy(pcontrol->pstackMaxRc);
    std::free(pcontrol);
    ocnvftDestroy(gpcnvft);
  }

  // Fails the test when the task refuses the atom.
  static void add(zortask *ptask, zoratom *patom) { ASSERT_EQ(zortaskAddAtom(ptask, patom), 0); }
  // The integer is stored in the atom's value itself, with the BORROWED flag, so nothing is freed
  // for it.
  static void setInt(zortask *ptask, int iSlot, int32_t iValue)
  {
    add(ptask, zoratomCreate(tok(iSlot), ZORATOM_INTEGER, ZORATOM_BORROWED, static_cast<uintptr_t>(iValue), nullptr,
                             nullptr));
  }
  // The ochar is created in CCSID 850 and handed to the atom, which the preparation may convert
  // into the output code page.
  static void setText(zortask *ptask, int iSlot, const std::string &s)
  {
    add(ptask, zoratomCreate(tok(iSlot), ZORATOM_OCHAR, 0, reinterpret_cast<uintptr_t>(text(s)), nullptr, nullptr));
  }
  // zoratomCreateType takes a type code and a letter, the form the DATE, TIME and TIMESTAMP
  // options use, for example 10 with 'A' for DATE.
  static void setLetter(zortask *ptask, int iSlot, int32_t iType, char cLetter)
  {
    add(ptask, zoratomCreateType(tok(iSlot), iType, cLetter, nullptr, nullptr));
  }

  /* The SELECT's column chain, numbered from 1. */
  void select(const std::vector<Col> &vcol)
  {
    // The chain destroys its columns through zorcolDestroyChaineItem when the SELECT atom goes.
    ochaine *pchaine = ochaineCreate(0, nullptr, zorcolDestroyChaineItem);
    int32_t iNumber = 1;
    for (const Col &c : vcol) {
      // Columns are numbered 1, 2, 3 in list order, the numbers FORMAT USER specs match against.
      zorcol *pcol = zorcolCreate(c.pcName != nullptr ? text(c.pcName) : nullptr, iNumber++, nullptr, 0);
      pcol->iType = c.iType;
      pcol->iSubType = c.iSubType;
      pcol->iLength = c.iLength;
      pcol->sCCSID = c.sCCSID;
      if (c.boNull) pcol->usFlags |= ZORCOL_NULL;
      // The default text is kept in CCSID 850, so the preparation converts it along with its
      // quotes.
      if (c.pcDefault != nullptr) pcol->pcharDefault = text(c.pcDefault);
      ochaineAppend(pchaine, pcol);
    }
    // One TOKEN_SELECT atom per call; the tests call select once per SELECT, after any spec()
    // calls.
    add(pselect, zoratomCreate(tok(TOKEN_SELECT), ZORATOM_OCHAINE, 0, reinterpret_cast<uintptr_t>(pchaine), nullptr,
                               nullptr));
  }

  /* A FORMAT USER column spec: COL n (no name) or COL name (number 0). */
  void spec(const char *pcName, int32_t iNumber)
  {
    // Each spec is an unnamed task holding one TOKEN_COL column; per-column options are then added
    // to this task.
    zortask *ptask = zortaskCreateNamed(nullptr);
    zorcol *pcol = zorcolCreate(pcName != nullptr ? text(pcName) : nullptr, iNumber, nullptr, 0);
    add(ptask, zoratomCreate(tok(TOKEN_COL), ZORATOM_ZORCOL, 0, reinterpret_cast<uintptr_t>(pcol), nullptr, nullptr));
    // Specs sit as sub-tasks of the SELECT before preparation, which reorders them among the
    // column tasks it makes and removes the unused ones.
    ASSERT_EQ(zortaskAddSubTask(pselect, ptask), 0);
  }

  // Messages the preparation writes are captured and handed back only when the caller asks for
  // them.
  int prepare(std::vector<std::string> *pvMessages = nullptr)
  {
    // Stays -1 only if the captured lambda never runs.
    int rc = -1;
    auto v = zavtestMessages([&] { rc = _zorcontrolFormatZavSelect(pcontrol, pselect); });
    if (pvMessages != nullptr) *pvMessages = v;
    return rc;
  }

  /* Converts a record through every output-column task, offsets given per task. */
  int convert(const std::vector<int16_t> &vsOffset, const std::vector<unsigned char> &vRecord, std::string *pstr)
  {
    // One ucoreCol per output-column task, built from its source and target columns and its core
    // data.
    std::vector<ucoreCol> vcol;
    auto v = subTasks(pselect);
    // A wrong count of offsets is recorded as a failure, and the loop stops at the shorter of the
    // two lists.
    EXPECT_EQ(v.size(), vsOffset.size());
    for (size_t i = 0; i < v.size() && i < vsOffset.size(); i++) {
      zorcol *pcolSource = colOf(v[i], TOKEN_SOURCECOL);
      zorcol *pcolTarget = colOf(v[i], TOKEN_COL);
      // Source type, target type, source subtype, the value's offset in the record and the task's
      // core data; record-end and header tasks get offset 0.
      vcol.push_back({static_cast<uint16_t>(pcolSource->iType), static_cast<uint16_t>(pcolTarget->iType),
                      pcolSource->iSubType, vsOffset[i], coreOf(v[i])});
    }
    // pstr receives the bytes the run step writes for the whole record, separators and record end
    // included.
    return ucoreConvert(vcol, vRecord, pstr);
  }
};

// Nullable four-byte INTEGER with no default, so its record value is four bytes followed by an
// indicator byte.
const Col kId = {"ID", ZORCOL_T_INTEGER, 4, 4, 0, true, nullptr};
// Three-byte CHAR in CCSID 819 whose catalogue default is 'ABC' with its single quotes.
const Col kName = {"NAME", ZORCOL_T_CHAR, 3, 3, 819, false, "'ABC'"};
// Four-byte DATE; the records below hold it as the bytes 0x20 0x24 0x02 0x29, written out as 2024
// 02 29.
const Col kHired = {"HIRED", ZORCOL_T_DATE, 4, 4, 0, false, nullptr};

/* ------------------------------------------------------------------ DEL */

TEST_F(CtrlTest, SelectWithoutFormatBecomesDelAndIgnoresTheBlockOptions)
{
  // UNLOAD-block options that the DEL preparation replaces with its own defaults.
  setText(punload, TOKEN_SEP, ";");
  setText(punload, TOKEN_DELIM, "'");
  setLetter(punload, TOKEN_DATE, 10, 'A');
  setText(pselect, TOKEN_SEP, "|");   /* the SELECT's own value goes too */
  select({kId, kName, kHired});
  ASSERT_EQ(prepare(), 0);

  // No FORMAT was given, and the preparation stores 13, the format this test calls DEL.
  EXPECT_EQ(own(pselect, TOKEN_FORMAT)->value.iValue, 13);
  EXPECT_EQ(str(own(pselect, TOKEN_SEP)->value.pchar), ",");
  EXPECT_EQ(str(own(pselect, TOKEN_DELIM)->value.pchar), "\"");
  EXPECT_EQ(str(own(pselect, TOKEN_CR)->value.pchar), "\n");
  // The DEL layouts written onto the SELECT: DATE 10 with 'K', TIME 11 with 'A', TIMESTAMP 12 with
  // 'B'.
  struct { int iSlot; int32_t iType; char cLetter; } aletter[] = {
    {TOKEN_DATE, 10, 'K'}, {TOKEN_TIME, 11, 'A'}, {TOKEN_TIMESTAMP, 12, 'B'}};
  for (auto &l : aletter) {
    ASSERT_NE(own(pselect, l.iSlot), nullptr) << l.cLetter;
    EXPECT_EQ(own(pselect, l.iSlot)->value.iValue, l.iType);
    EXPECT_EQ(own(pselect, l.iSlot)->value2.iValue, l.cLetter);
  }
  EXPECT_EQ(own(pselect, TOKEN_LONGCOL)->value.iValue, 0);
  // ASCII scheme without SYSTABLE, so the triple is the locale's from SetUp: 819, 819, 1200.
  zoratom *pccsid = own(pselect, TOKEN_CCSID);   /* ASCII, no SYSTABLE: the locale triple */
  ASSERT_NE(pccsid, nullptr);
  EXPECT_EQ(pccsid->value.ausShort[0], 819);
  EXPECT_EQ(pccsid->value.ausShort[1], 819);
  EXPECT_EQ(pccsid->value2.usShort, 1200);

  /* three columns in select-list order, then the record end */
  auto v = subTasks(pselect);
  // Three column tasks in select-list order plus one record-end task.
  ASSERT_EQ(v.size(), 4u);
  struct {
    int32_t  iNumber;
    int32_t  iSource;
    int32_t  iTarget;
    int16_t  sTargetCCSID;
    uint32_t ulFlags;
  } aexpect[] = {
    {1, 0x0802, 0xB002, 0, ZORUCORE_FLAG_DELIM},
    {2, 0x0007, 0xB107, 819, ZORUCORE_FLAG_SEP | ZORUCORE_FLAG_DELIM},   /* delimiters doubled */
    {3, 0x000A, 0xB03B, 819, ZORUCORE_FLAG_SEP | ZORUCORE_FLAG_DELIM},
  };
  // Only the first column lacks ZORUCORE_FLAG_SEP, so no separator is written before the first
  // field of a record.
  for (size_t i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    // Column tasks made by the preparation have no name; only the record-end task is named.
    EXPECT_EQ(v[i]->pcName, nullptr);
    zorcol *pcolSource = colOf(v[i], TOKEN_SOURCECOL);
    zorcol *pcolTarget = colOf(v[i], TOKEN_COL);
    ASSERT_NE(pcolSource, nullptr);
    ASSERT_NE(pcolTarget, nullptr);
    // Source and target are distinct column objects, so the target can take its own type and
    // CCSID.
    EXPECT_NE(pcolSource, pcolTarget);
    EXPECT_EQ(pcolTarget->iNumber, aexpect[i].iNumber);
    EXPECT_EQ(pcolSource->iType, aexpect[i].iSource);
    EXPECT_EQ(pcolTarget->iType, aexpect[i].iTarget);
    EXPECT_EQ(pcolTarget->sCCSID, aexpect[i].sTargetCCSID);
    zorucoreData *pcore = coreOf(v[i]);
    ASSERT_NE(pcore, nullptr);
    EXPECT_EQ(pcore->ulFlags, aexpect[i].ulFlags);
    EXPECT_EQ(str(&pcore->charSep), ",");
    EXPECT_EQ(str(&pcore->charDelim), "\"");
    EXPECT_EQ(pcore->cDelim, '"');
    EXPECT_EQ(pcore->apcharNull[0], nullptr);
    EXPECT_EQ(pcore->pconvToUtf16, nullptr);
    EXPECT_EQ(pcore->pconvFromUtf16, nullptr);
    // Every column's core data points at the SELECT's single work buffer, which TearDown frees
    // once.
    EXPECT_EQ(pcore->pcWorkBuffer, coreOf(pselect)->pcWorkBuffer);
  }
  EXPECT_EQ(colOf(v[2], TOKEN_COL)->iSubType, 'K');
  // DATE 'K' gives an eight-digit template with no delimiter, matching the 20240229 written below.
  EXPECT_EQ(std::string(coreOf(v[2])->pcTemplate, static_cast<size_t>(coreOf(v[2])->sTemplateLength)), "00000000");
  // The catalogue's single quotes become the DEL delimiter, so 'ABC' is kept as "ABC".
  EXPECT_EQ(std::string(coreOf(v[1])->pcDefault, static_cast<size_t>(coreOf(v[1])->sDefaultLength)), "\"ABC\"");
  EXPECT_EQ(coreOf(pselect)->ulWorkSize, 16u);

  /* record end */
  EXPECT_EQ(v[3]->pcName, tok(TOKEN_ECSTASK));
  // The record end reads one byte of source type 78 and writes its constant, the CR text "\n".
  EXPECT_EQ(colOf(v[3], TOKEN_SOURCECOL)->iType, 78);
  EXPECT_EQ(colOf(v[3], TOKEN_SOURCECOL)->iLength, 1);
  EXPECT_EQ(colOf(v[3], TOKEN_COL)->iType, 0xB000);
  EXPECT_EQ(str(coreOf(v[3])->pcharConstant), "\n");

  /* one record through the prepared columns: INTEGER 42 (nullable), CHAR 'x;y', DATE 2024-02-29 */
  ucoreBytes data;
  // Layout: INTEGER 42 little-endian at 0, its indicator 0 (present) at 4, the CHAR bytes x"y at
  // 5, the DATE bytes at 8, twelve bytes in all.
  data.le32(0, 42).put(4, {0}).put(5, "x\"y").put(8, {0x20, 0x24, 0x02, 0x29});
  std::string strOut;
  // One offset per task: ID 0, NAME 5, HIRED 8 and the record end 0.
  ASSERT_EQ(convert({0, 5, 8, 0}, ucoreRecord(12, data), &strOut), 0);
  // The " inside the CHAR value is doubled and the value wrapped in delimiters, while the INTEGER
  // and DATE fields are written bare.
  EXPECT_EQ(strOut, "42,\"x\"\"y\",20240229\n");

  /* the null ID leaves an empty field */
  data.put(4, {1});
  ASSERT_EQ(convert({0, 5, 8, 0}, ucoreRecord(12, data), &strOut), 0);
  EXPECT_EQ(strOut, ",\"x\"\"y\",20240229\n");
}

TEST_F(CtrlTest, DelimitedKeepsTheOptionsInForceAndAddsTheRest)
{
  // Options in force at three levels: SEP on UNLOAD, DATE on GLOBAL and DATEDELIM from PARMLIB.
  setText(punload, TOKEN_SEP, ";");
  setLetter(pglobal, TOKEN_DATE, 10, 'C');
  setText(pparmlib, TOKEN_DATEDELIM, "/");
  // Format 1, which the messages below name DELIMITED, keeps the options given instead of
  // replacing them.
  setInt(pselect, TOKEN_FORMAT, 1);
  add(pselect, zoratomCreateDoubleChar(tok(TOKEN_NULL), text("?"), text("-"), nullptr, nullptr));
  setText(pselect, TOKEN_DECIMAL, ",");
  select({kId, kHired});
  ASSERT_EQ(prepare(), 0);

  /* the separator in force, taken into the output code page on the SELECT */
  EXPECT_EQ(str(own(pselect, TOKEN_SEP)->value.pchar), ";");
  // The ";" given in CCSID 850 is held in 819, the mixed member of the output triple.
  EXPECT_EQ(own(pselect, TOKEN_SEP)->value.pchar->usCCSID, 819);
  // The DATE option is not copied onto the SELECT, yet the HIRED column's template still follows
  // it.
  EXPECT_EQ(own(pselect, TOKEN_DATE), nullptr);
  EXPECT_EQ(str(own(pselect, TOKEN_DELIM)->value.pchar), "\"");
  EXPECT_EQ(str(own(pselect, TOKEN_CR)->value.pchar), "\n");
  EXPECT_EQ(own(pselect, TOKEN_TIME)->value2.iValue, 'A');
  auto v = subTasks(pselect);
  ASSERT_EQ(v.size(), 3u);
  zorucoreData *pcore = coreOf(v[1]);
  EXPECT_EQ(str(&pcore->charSep), ";");
  EXPECT_EQ(str(&pcore->charDecimal), ",");
  EXPECT_EQ(str(pcore->apcharNull[0]), "?");
  EXPECT_EQ(str(pcore->apcharNull[1]), "-");
  EXPECT_EQ(colOf(v[1], TOKEN_COL)->iType, 0xB033);
  // DATE 'C' from GLOBAL combined with the "/" delimiter from PARMLIB.
  EXPECT_EQ(std::string(pcore->pcTemplate, static_cast<size_t>(pcore->sTemplateLength)), "0000/00/00");

  ucoreBytes data;
  // INTEGER 7 with indicator 0 at 4, then the DATE bytes at 5, nine bytes in all.
  data.le32(0, 7).put(4, {0}).put(5, {0x20, 0x24, 0x02, 0x29});
  std::string strOut;
  ASSERT_EQ(convert({0, 5, 0}, ucoreRecord(9, data), &strOut), 0);
  // ";" from UNLOAD separates the fields, and neither field is wrapped in delimiters.
  EXPECT_EQ(strOut, "7;2024/02/29\n");
}

/* Target keys of DEL by source type and options. */
TEST_F(CtrlTest, DelTargetKeysFollowTypeAndLobOptions)
{
  struct {
    const char *pcWhat;
    int32_t     iType;
    bool        boNull;
    // Doubling is on both when the option is 1 and when it is not given.
    int         iDoubleDelim;   /* DOUBLE DELIM ON 1, OFF 0, not given -1: doubled */
    bool        boLobFile, boLls;
    int32_t     iTarget;
    // 1208 for BLOB and ROWID, which keep the catalogue CCSID given by the case's column.
    int16_t     sTargetCCSID;   /* the mixed CCSID is 819 */
  } acase[] = {
    {"nullable VARCHAR", 8, true, -1, false, false, 0xB108, 819},
    {"VARCHAR, DOUBLE DELIM ON", 8, false, 1, false, false, 0xB108, 819},
    {"VARCHAR, DOUBLE DELIM OFF", 8, false, 0, false, false, 0xB008, 819},
    {"GRAPHIC, converted", 13, false, -1, false, false, 0xB10D, 819},
    {"GRAPHIC, DOUBLE DELIM OFF", 13, false, 0, false, false, 0xB00D, 819},
    {"BLOB inline", 16, false, -1, false, false, 0xB110, 1208},
    {"BLOB inline, DOUBLE DELIM OFF", 16, false, 0, false, false, 0xB010, 1208},
    {"CLOB", 17, true, -1, false, false, 0xB111, 819},
    {"CLOB to LOB file", 17, false, 1, true, false, 0xB411, 819},
    {"DBCLOB to LOB file, LLS", 18, false, -1, true, true, 0xB512, 819},
    {"TIME_A", 11, false, -1, false, false, 0xB041, 819},
    {"TIMESTAMP_B", 12, false, -1, false, false, 0xB047, 819},
    {"ROWID", 19, false, -1, false, false, 0xB000, 1208},
  };
  // Each case starts from a fresh tree so options set for one case don't reach the next.
  for (auto &c : acase) {
    SCOPED_TRACE(c.pcWhat);
    TearDown();
    SetUp();
    // Options go on UNLOAD, the block above the SELECT.
    if (c.iDoubleDelim >= 0) setInt(punload, TOKEN_DOUBLE_DELIM, c.iDoubleDelim);
    if (c.boLobFile) setText(punload, TOKEN_LOBFILE, "lob");
    if (c.boLls) setInt(punload, TOKEN_LLS, 1);
    // One column whose type comes from the case, with subtype and length 10 and catalogue CCSID
    // 1208.
    select({{"C", c.iType, 10, 10, 1208, c.boNull, nullptr}});
    ASSERT_EQ(prepare(), 0);
    zorcol *pcolTarget = colOf(subTasks(pselect)[0], TOKEN_COL);
    /* a converted column also carries 0x0200 */
    EXPECT_EQ(pcolTarget->iType & ~0x0200, c.iTarget);
    EXPECT_EQ(pcolTarget->sCCSID, c.sTargetCCSID);
  }
}

/* A SELECT that goes through DB2 marks its source keys; the target keys stay those of the format. */
TEST_F(CtrlTest, SelectThroughDb2MarksItsSourceKeys)
{
  struct {
    int32_t iFormat;
    int32_t iTarget;
  } acase[] = {{13, 0xB002}, {1, 0xB002}, {11, 0x8802}, {5, ZORCOL_T_INTEGER}};
  // Formats 13, 1, 11 and 5, each prepared in a fresh tree.
  for (auto &c : acase) {
    SCOPED_TRACE(c.iFormat);
    TearDown();
    SetUp();
    pselect->ulFlags |= ZORTASK_FLAG_DB2;
    setInt(pselect, TOKEN_FORMAT, c.iFormat);
    setText(pselect, TOKEN_TBNAME, "EMP");
    setText(punload, TOKEN_TBQUALIFIER, "ZAVINST");
    select({kId});
    ASSERT_EQ(prepare(), 0);
    // Under format 11 the first sub-task is the IXF header column, so the ID column is the second.
    zortask *ptask = subTasks(pselect)[c.iFormat == 11 ? 1 : 0];
    // The DB2 flag changes ID's source type from 0x0802 to 0xD802 under every format here except
    // 5.
    EXPECT_EQ(colOf(ptask, TOKEN_SOURCECOL)->iType, c.iFormat == 5 ? 0x0802 : 0xD802);
    EXPECT_EQ(colOf(ptask, TOKEN_COL)->iType, c.iTarget);
  }
}

/* --------------------------------------------------------- CCSID triple */

TEST_F(CtrlTest, CcsidTripleBySchemeAndCatalogueRecord)
{
  // Calls zorcontrolCcsidScheme directly with format 13, so only the CCSID atom is checked.
  struct {
    const char *pcWhat;
    int32_t     iScheme;
    bool        boSystable;
    uint16_t    usS, usM, usD;
  } acase[] = {
    {"ASCII, no SYSTABLE: locale", ZORCTRLU_SCHEME_ASCII, false, 819, 819, 1200},
    {"ASCII, SYSTABLE: external", ZORCTRLU_SCHEME_ASCII, true, 1252, 1252, 1200},
    {"UNICODE: internal", ZORCTRLU_SCHEME_UNICODE, false, 850, 1208, 1202},
    {"EBCDIC, SYSTABLE: none", ZORCTRLU_SCHEME_EBCDIC, true, 0, 0, 1200},
    {"EBCDIC, no SYSTABLE: host", ZORCTRLU_SCHEME_EBCDIC, false, 37, 37, 1200},
    {"ASIS: database CCSID", ZORCTRLU_SCHEME_ASIS, false, 819, 819, 1202},
    {"unknown scheme", 0x1234, false, 0, 0, 1202},
  };
  for (auto &c : acase) {
    SCOPED_TRACE(c.pcWhat);
    TearDown();
    SetUp();
    // The SELECT's scheme atom overrides the ASCII one SetUp puts on PARMLIB.
    setInt(pselect, TOKEN_SCHEME, c.iScheme);
    if (c.boSystable)
      add(pselect, zoratomCreate(tok(TOKEN_SYSTABLE), ZORATOM_INTEGER, ZORATOM_BORROWED, 1, nullptr, nullptr));
    ASSERT_EQ(zorcontrolCcsidScheme(pcontrol, pselect, 13), 0);
    zoratom *p = own(pselect, TOKEN_CCSID);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->value.ausShort[0], c.usS);
    EXPECT_EQ(p->value.ausShort[1], c.usM);
    EXPECT_EQ(p->value2.usShort, c.usD);
  }
}

TEST_F(CtrlTest, CcsidAtomOfTheBlockIsKeptOrCompletedInPlace)
{
  // A triple given on UNLOAD with its mixed member 0.
  add(punload, zoratomCreateTripleShort(tok(TOKEN_CCSID), 437, 0, 1200, nullptr, nullptr));
  ASSERT_EQ(zorcontrolCcsidScheme(pcontrol, pselect, 13), 0);
  // No triple is added to the SELECT when the block holds one.
  EXPECT_EQ(own(pselect, TOKEN_CCSID), nullptr);
  zoratom *p = own(punload, TOKEN_CCSID);
  EXPECT_EQ(p->value.ausShort[0], 437);
  // The missing mixed member is filled in on the block's own atom with 819, while the given 437
  // and 1200 stay.
  EXPECT_EQ(p->value.ausShort[1], 819);
  EXPECT_EQ(p->value2.usShort, 1200);
  /* a second SELECT finds it complete and leaves it */
  ASSERT_EQ(zorcontrolCcsidScheme(pcontrol, pselect, 13), 0);
  EXPECT_EQ(p->value.ausShort[1], 819);
}

/* ------------------------------------------------ FORMAT USER column specs */

TEST_F(CtrlTest, ColumnSpecsMatchByNumberThenNameAndUnusedOnesAreRemoved)
{
  // Format 5, the one that reads FORMAT USER column specs.
  setInt(pselect, TOKEN_FORMAT, 5);
  spec("NAME", 0);      /* matched by name, takes number 2 */
  spec(nullptr, 1);     /* matched by number, takes the name ID */
  spec("NOPE", 0);      /* unused */
  spec(nullptr, 9);     /* unused */
  // The spec tasks are captured before preparation, so the test can check where they end up among
  // the column tasks.
  zortask *pspecName = subTasks(pselect)[0];
  zortask *pspecOne = subTasks(pselect)[1];
  select({kId, kName, kHired});

  std::vector<std::string> vMessages;
  // Unused specs are reported one message each, by name or by number, and make the preparation
  // return ZORCTRL_RC_UNUSED_SPEC.
  EXPECT_EQ(prepare(&vMessages), ZORCTRL_RC_UNUSED_SPEC);
  // Pins the return code's value.
  EXPECT_EQ(ZORCTRL_RC_UNUSED_SPEC, 0x105a002);
  EXPECT_EQ(vMessages, (std::vector<std::string>{"ZORU071E UNUSED FORMAT USER COLUMN SPEC, COL Name:NOPE\n",
                                                  "ZORU072E UNUSED FORMAT USER COLUMN SPEC, COL # 9\n"}));
  auto v = subTasks(pselect);
  // The two unused specs are gone, and no record-end task follows the three columns.
  ASSERT_EQ(v.size(), 3u);   /* USER has no record-end column */
  // Tasks follow select-list order, so the spec matched by number 1 comes before the one matched
  // by the name NAME.
  EXPECT_EQ(v[0], pspecOne);
  EXPECT_EQ(v[1], pspecName);
  EXPECT_EQ(str(colOf(pspecOne, TOKEN_COL)->pcharName), "ID");
  EXPECT_EQ(colOf(pspecName, TOKEN_COL)->iNumber, 2);
  // HIRED has no spec and gets a task made by the preparation.
  EXPECT_EQ(str(colOf(v[2], TOKEN_COL)->pcharName), "HIRED");
  for (zortask *p : v) {
    EXPECT_NE(coreOf(p), nullptr);
    EXPECT_NE(colOf(p, TOKEN_SOURCECOL), nullptr);
  }
}

TEST_F(CtrlTest, OneColumnSpecServesOneColumnOfThatName)
{
  setInt(pselect, TOKEN_FORMAT, 5);
  spec("C", 0);
  // Two columns with the same name C.
  select({{"C", 2, 4, 4, 0, false, nullptr}, {"C", 2, 4, 4, 0, false, nullptr}});
  ASSERT_EQ(prepare(), 0);
  auto v = subTasks(pselect);
  // The spec serves the first C; the second gets a task of its own.
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(colOf(v[0], TOKEN_COL)->iNumber, 1);
  EXPECT_EQ(colOf(v[1], TOKEN_COL)->iNumber, 2);
  EXPECT_NE(colOf(v[0], TOKEN_SOURCECOL), colOf(v[1], TOKEN_SOURCECOL));
}

/* A column's own options (on its column spec) win over those the DEL format forces on the SELECT. */
TEST_F(CtrlTest, ColumnSpecOptionsOverrideTheSelectForItsColumn)
{
  // The delimiter the spec's DATE 'A' takes, since the spec gives none of its own.
  setText(pparmlib, TOKEN_DATEDELIM, "-");
  // A spec for column 3 under the DEL default, whose options apply to that column only.
  spec(nullptr, 3);
  zortask *pspec = subTasks(pselect)[0];
  setLetter(pspec, TOKEN_DATE, 10, 'A');
  setText(pspec, TOKEN_SEP, "|");
  // HIRED appears twice, so the fourth column shows what DEL gives a date without the spec's
  // options.
  select({kId, kName, kHired, kHired});
  ASSERT_EQ(prepare(), 0);
  auto v = subTasks(pselect);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[2], pspec);
  // The spec's DATE 'A' gives 0xB031, while the other HIRED keeps DEL's 0xB03B.
  EXPECT_EQ(colOf(v[2], TOKEN_COL)->iType, 0xB031);
  EXPECT_EQ(colOf(v[3], TOKEN_COL)->iType, 0xB03B);
  // DATE 'A' with the "-" delimiter from PARMLIB, month first.
  EXPECT_EQ(std::string(coreOf(v[2])->pcTemplate, static_cast<size_t>(coreOf(v[2])->sTemplateLength)), "00-00-0000");
  EXPECT_EQ(str(&coreOf(v[2])->charSep), "|");
  // The other columns keep DEL's ",".
  EXPECT_EQ(str(&coreOf(v[3])->charSep), ",");

  ucoreBytes data;
  // ID 1 with indicator 0, CHAR abc at 5, then the two DATEs at 8 and 12, sixteen bytes in all.
  data.le32(0, 1).put(4, {0}).put(5, "abc").put(8, {0x20, 0x24, 0x02, 0x29}).put(12, {0x19, 0x99, 0x12, 0x31});
  std::string strOut;
  ASSERT_EQ(convert({0, 5, 8, 12, 0}, ucoreRecord(16, data), &strOut), 0);
  // The spec's "|" is written before its own field, between NAME and the spec's date; the fourth
  // column is preceded by ",".
  EXPECT_EQ(strOut, "1,\"abc\"|02-29-2024,19991231\n");
}

/* ---------------------------------------------------- long columns, work size */

TEST_F(CtrlTest, LongColumnsAndWorkBufferSize)
{
  // A LONGVAR of 32700 and a CLOB whose length is 40000.
  select({{"L", ZORCOL_T_LONGVAR, 32700, 32700, 819, false, nullptr},
          {"C", ZORCOL_T_CLOB, 1 << 20, 40000, 819, false, nullptr}});
  ASSERT_EQ(prepare(), 0);
  EXPECT_EQ(own(pselect, TOKEN_LONGCOL)->value.iValue, 3);
  // The work buffer is four times the LONGVAR's 32700; the CLOB's 40000 does not raise it.
  EXPECT_EQ(coreOf(pselect)->ulWorkSize, 4u * 32700u);
}

/* ------------------------------------------------------------------ IXF */

TEST_F(CtrlTest, IxfSetsAsisWritesTheHeaderAndFramesTheRecord)
{
  // Format 11 is IXF, which needs the table name on the SELECT and the qualifier on the block.
  setInt(pselect, TOKEN_FORMAT, 11);
  setText(pselect, TOKEN_TBNAME, "EMP");
  setText(punload, TOKEN_TBQUALIFIER, "ZAVINST");
  select({kId, {"NAME", ZORCOL_T_CHAR, 3, 3, 819, true, nullptr}});
  ASSERT_EQ(prepare(), 0);

  // IXF sets the scheme to ASIS, so the triple takes the database's 819 and a double-byte member
  // of 1202.
  EXPECT_EQ(own(pselect, TOKEN_SCHEME)->value.iValue, ZORCTRLU_SCHEME_ASIS);
  // IXF writes no CR or separator atom on the SELECT.
  EXPECT_EQ(own(pselect, TOKEN_CR), nullptr);
  EXPECT_EQ(own(pselect, TOKEN_SEP), nullptr);
  zoratom *pccsid = own(pselect, TOKEN_CCSID);
  EXPECT_EQ(pccsid->value.ausShort[1], 819);
  EXPECT_EQ(pccsid->value2.usShort, 1202);
  // The IXF header text is kept in an atom on the SELECT.
  ASSERT_NE(own(pselect, TOKEN_HEADER_IXF), nullptr);

  /* header column, ID, NAME, end column */
  auto v = subTasks(pselect);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0]->pcName, tok(TOKEN_ECSTASK));
  EXPECT_EQ(v[3]->pcName, tok(TOKEN_ECSTASK));
  EXPECT_EQ(colOf(v[1], TOKEN_COL)->iType, 0x8802);
  // NAME is nullable here, and its target type keeps that bit, 0x8807.
  EXPECT_EQ(colOf(v[2], TOKEN_COL)->iType, 0x8807);   /* the nullable bit stays */
  // The ID column still carries ZORUCORE_FLAG_SEP under IXF.
  EXPECT_EQ(coreOf(v[1])->ulFlags & ZORUCORE_FLAG_SEP, ZORUCORE_FLAG_SEP);

  ucoreBytes data;
  // ID 42 with indicator 0 at 4, NAME abc at 5 and its indicator 0 at 8, nine bytes.
  data.le32(0, 42).put(4, {0}).put(5, "abc").put(8, {0});
  std::string strOut;
  // The header and end tasks take offset 0, ID 0 and NAME 5.
  ASSERT_EQ(convert({0, 0, 5, 0}, ucoreRecord(9, data), &strOut), 0);
  /* D record: length, "D", segment "001", then each nullable value's indicator and bytes */
  EXPECT_EQ(strOut, std::string("000019D001    \0\0\x2A\0\0\0\0\0abc", 25));
}

/* ----------------------------------------------------------- converters */

TEST_F(CtrlTest, ConvertersOpenedPerSide)
{
  // Calls _zorcontrolUdbOpenConverters directly on an empty core data for each pair of source and
  // target CCSIDs.
  struct {
    uint16_t usSource, usTarget;
    bool     boToUtf16, boFromUtf16;
    int      rc;
    bool     boTable;   /* single-byte source: converted through a byte table */
  } acase[] = {
    {1208, 1200, true, false, 0, false},
    {1202, 1200, false, false, 0, false},
    {13488, 819, true, true, 0, false},
    {819, 1208, true, true, 0, true},
    {850, 1200, true, false, 0, true},
    {4242, 1200, false, false, ZORCTRLU_RC_CONVERTER, false},
    {1202, 4242, false, false, ZORCTRLU_RC_CONVERTER, false},
    {819, 4242, true, false, ZORCTRLU_RC_CONVERTER, false},
  };
  for (auto &c : acase) {
    // Traces the pair as one number, source times 100000 plus target.
    SCOPED_TRACE(c.usSource * 100000 + c.usTarget);
    zorucoreData core{};
    int rc = -1;
    auto vMessages = zavtestMessages([&] { rc = _zorcontrolUdbOpenConverters(&core, c.usSource, c.usTarget); });
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(core.pconvToUtf16 != nullptr, c.boToUtf16);
    EXPECT_EQ(core.pconvFromUtf16 != nullptr, c.boFromUtf16);
    EXPECT_EQ(core.pmap != nullptr, c.boTable);
    ucnv_close(core.pconvToUtf16);
    ucnv_close(core.pconvFromUtf16);
    // Called even on failure, to release whatever table the core data holds.
    zorucoreDataDestroy(&core);   /* its reference to the table */
    std::vector<std::string> vExpect;
    // The message names CCSID 4242 whether the source or the target side failed.
    if (c.rc != 0) vExpect.push_back("ZORU360E ERROR WHILE OPENING CONVERTER FOR CCSID 4242\n");
    EXPECT_EQ(vMessages, vExpect);
  }

  /* through the preparation: a UTF-8 column is converted */
  select({{"U", ZORCOL_T_VARCHAR, 10, 12, 1208, false, nullptr}, {"A", ZORCOL_T_VARCHAR, 10, 12, 819, false, nullptr}});
  std::vector<std::string> vMessages;
  ASSERT_EQ(prepare(&vMessages), 0);
  EXPECT_TRUE(vMessages.empty());
  auto v = subTasks(pselect);
  // The UTF-8 column's target type carries 0x0200 more than the 819 column's 0xB108.
  EXPECT_EQ(colOf(v[0], TOKEN_COL)->iType, 0xB308);
  EXPECT_NE(coreOf(v[0])->pconvToUtf16, nullptr);
  EXPECT_NE(coreOf(v[0])->pconvFromUtf16, nullptr);
  EXPECT_EQ(colOf(v[1], TOKEN_COL)->iType, 0xB108);

  /* VARCHAR slots (offset, length) at 0 and 4, their bytes after the fixed part */
  ucoreBytes data;
  // Slot 0 holds offset 8 and length 5 for the UTF-8 bytes, slot 4 holds offset 13 and length 3
  // for a"b.
  data.le16(0, 8).le16(2, 5).le16(4, 13).le16(6, 3).put(8, "\xC3\xA9t\xC3\xA9").put(13, "a\"b");
  std::string strOut;
  // ucoreRecord is given 8 for the fixed part, the two slots; the values follow it in the data.
  ASSERT_EQ(convert({0, 4, 0}, ucoreRecord(8, data), &strOut), 0);
  /* the UTF-8 "\u00e9t\u00e9" leaves as ISO-8859-1 */
  EXPECT_EQ(strOut, "\"\xE9t\xE9\",\"a\"\"b\"\n");
}

TEST_F(CtrlTest, ColumnThatCannotBeConvertedFailsTheSelect)
{
  /* a column is never written in a code page other than the file's */
  select({{"U", ZORCOL_T_VARCHAR, 10, 12, 1208, false, nullptr}, {"X", ZORCOL_T_VARCHAR, 10, 12, 4242, false, nullptr}});
  std::vector<std::string> vMessages;
  EXPECT_EQ(prepare(&vMessages), ZORCTRLU_RC_CONVERTER);
  // The converter failure is followed by a message naming the column and both CCSIDs, and the
  // whole SELECT fails.
  EXPECT_EQ(vMessages, (std::vector<std::string>{"ZORU360E ERROR WHILE OPENING CONVERTER FOR CCSID 4242\n",
                                                  "ZORU471E COLUMN X CANNOT BE CONVERTED FROM CCSID 4242 TO CCSID 819\n"}));
}

/* ------------------------------------------------------- DECIMAL sign */

TEST_F(CtrlTest, DecimalSignFollowsPic)
{
  struct {
    const char *pcWhat;
    // Values other than -1 are set on UNLOAD.
    int32_t     iPic;   /* -1: no PIC atom */
    const char *pcPadding;
    int32_t     iStored;
    const char *pcSign;
  } acase[] = {
    {"no PIC", -1, nullptr, 0, "+"},
    {"PIC plus", 0x100, nullptr, 0x100, "+"},
    {"PIC blank", 0x200, nullptr, 0x200, " "},
    {"PIC padding", 0x400, "*", 0x400, "*"},
    {"PIC other flag", 0x1, nullptr, 0x1, "+"},
  };
  for (auto &c : acase) {
    SCOPED_TRACE(c.pcWhat);
    TearDown();
    SetUp();
    if (c.iPic >= 0) setInt(punload, TOKEN_PIC, c.iPic);
    // The padding character is set on GLOBAL; only the 0x400 case gives one.
    if (c.pcPadding != nullptr) setText(pglobal, TOKEN_PADDING, c.pcPadding);
    // A DECIMAL with subtype 5 << 8 | 2, three bytes long.
    select({{"D", ZORCOL_T_DECIMAL, 5 << 8 | 2, 3, 0, false, nullptr}});
    ASSERT_EQ(prepare(), 0);
    zorucoreData *pcore = coreOf(subTasks(pselect)[0]);
    EXPECT_EQ(pcore->iPic, c.iStored);
    // 0x200 gives a blank sign and 0x400 the padding character; no PIC, 0x100 and a flag outside
    // these give "+".
    EXPECT_EQ(str(&pcore->charSignPlus), c.pcSign);
  }
}

/* --------------------------------------------------------- IXF defaults */

TEST_F(CtrlTest, DefaultValuesTakeTheFormOfTheOutputFormat)
{
  // Defaults under IXF are kept in the binary form of the column's value.
  setInt(pselect, TOKEN_FORMAT, 11);
  setText(pselect, TOKEN_TBNAME, "EMP");
  setText(punload, TOKEN_TBQUALIFIER, "ZAVINST");
  select({{"N", ZORCOL_T_INTEGER, 4, 4, 0, false, "42"}, {"V", ZORCOL_T_VARCHAR, 5, 7, 819, false, "'ABC'"}});
  ASSERT_EQ(prepare(), 0);
  auto v = subTasks(pselect);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(std::string(coreOf(v[1])->pcDefault, static_cast<size_t>(coreOf(v[1])->sDefaultLength)),
            std::string("\x2A\0\0\0", 4));
  EXPECT_EQ(std::string(coreOf(v[2])->pcDefault, static_cast<size_t>(coreOf(v[2])->sDefaultLength)),
            std::string("\x03\0ABC", 5));
}

/* The catalogue keeps a CHAR default as declared; the column holds it blank-padded, or cut, to its length. */
TEST_F(CtrlTest, CharacterDefaultsTakeTheLengthOfTheirColumn)
{
  struct {
    int32_t iFormat;
    const char *pcDefault;
    int32_t iLength;
    std::string strValue;
  } acase[] = {
      {11, "'ab'", 5, "ab   "},
      {11, "'abcdef'", 1, "a"},
      {13, "'ab'", 5, "\"ab   \""},
      {13, "'it''s'", 6, "\"it's  \""},
  };
  for (auto &c : acase) {
    SCOPED_TRACE(std::to_string(c.iFormat) + " " + c.pcDefault);
    TearDown();
    SetUp();
    setInt(pselect, TOKEN_FORMAT, c.iFormat);
    setText(pselect, TOKEN_TBNAME, "EMP");
    setText(punload, TOKEN_TBQUALIFIER, "ZAVINST");
    select({{"C", ZORCOL_T_CHAR, c.iLength, c.iLength, 819, false, c.pcDefault}});
    ASSERT_EQ(prepare(), 0);
    // Under IXF the first sub-task is the header, so the column is the second.
    zorucoreData *pcore = coreOf(subTasks(pselect)[c.iFormat == 11 ? 1 : 0]);
    EXPECT_EQ(std::string(pcore->pcDefault, static_cast<size_t>(pcore->sDefaultLength)), c.strValue);
  }
}

/* ------------------------------------------------- the DEL file's code page */

TEST_F(CtrlTest, DelimitedFilesAreWrittenWhollyInTheOutputCodePage)
{
  /* CCSID(m): the mixed member is the code page of every byte of the file;
     the rows of a UTF-16 file are made in UTF-8 and its record end gets
     the converters of the whole record */
  struct {
    const char *pcWhat;
    uint16_t usMixed;
    const char *pcSep;       /* CCSID 850 text; NULL: the default */
    int rc;
    const char *pcMessage;   /* NULL: none */
    const char *pcSepOut;    /* the separator byte written */
    uint16_t usRow;          /* the code page the columns are written in */
  } acase[] = {
    {"ISO-8859-1", 819, nullptr, 0, nullptr, ",", 819},
    {"UTF-8", 1208, nullptr, 0, nullptr, ",", 1208},
    {"UTF-16", 1200, nullptr, 0, nullptr, ",", 1208},
    {"a separator of one byte in 819", 819, "\xF5", 0, nullptr, "\xA7", 819},
    {"a separator of two bytes in UTF-8", 1208, "\xF5", ZORCTRLU_RC_DELCCSID,
     "ZORU470E FORMAT DELIMITED CANNOT BE WRITTEN IN CCSID 1208: THE SEPARATOR IS NOT ONE BYTE IN IT\n", nullptr, 0},
    {"a separator outside ASCII in UTF-16", 1200, "\xF5", ZORCTRLU_RC_DELCCSID,
     "ZORU470E FORMAT DELIMITED CANNOT BE WRITTEN IN CCSID 1200: THE SEPARATOR IS NOT AN ASCII CHARACTER\n", nullptr,
     0},
    {"EBCDIC", 37, nullptr, ZORCTRLU_RC_DELCCSID,
     "ZORU470E FORMAT DELIMITED CANNOT BE WRITTEN IN CCSID 37: ITS DIGITS AND SIGNS ARE NOT THOSE OF ASCII\n", nullptr,
     0},
    {"UTF-16 low byte first", 1202, nullptr, ZORCTRLU_RC_DELCCSID,
     "ZORU470E FORMAT DELIMITED CANNOT BE WRITTEN IN CCSID 1202: DELIMITED FILES IN UTF-16 ARE WRITTEN IN CCSID 1200 "
     "ONLY\n",
     nullptr, 0},
    {"UCS-2", 13488, nullptr, ZORCTRLU_RC_DELCCSID,
     "ZORU470E FORMAT DELIMITED CANNOT BE WRITTEN IN CCSID 13488: DELIMITED FILES IN UTF-16 ARE WRITTEN IN CCSID 1200 "
     "ONLY\n",
     nullptr, 0},
    {"no converter", 12345, nullptr, ZORCTRLU_RC_DELCCSID,
     "ZORU470E FORMAT DELIMITED CANNOT BE WRITTEN IN CCSID 12345: THERE IS NO CONVERTER FOR IT\n", nullptr, 0},
  };
  for (auto &c : acase) {
    SCOPED_TRACE(c.pcWhat);
    TearDown();
    SetUp();
    setInt(pselect, TOKEN_FORMAT, 1);
    // The triple is given on the SELECT itself, with single-byte and mixed both set to the case's
    // code page.
    add(pselect, zoratomCreateTripleShort(tok(TOKEN_CCSID), c.usMixed, c.usMixed, 1200, nullptr, nullptr));
    // The separator is given in CCSID 850, as text() creates it.
    if (c.pcSep != nullptr) setText(punload, TOKEN_SEP, c.pcSep);
    select({kId, {"V", ZORCOL_T_VARCHAR, 5, 7, 819, false, nullptr}});
    std::vector<std::string> vMessages;
    EXPECT_EQ(prepare(&vMessages), c.rc);
    std::vector<std::string> vExpect;
    if (c.pcMessage != nullptr) vExpect.push_back(c.pcMessage);
    EXPECT_EQ(vMessages, vExpect);
    // A refused code page leaves nothing further to check.
    if (c.rc != 0) continue;
    auto v = subTasks(pselect);
    // v[1] is the VARCHAR V, whose separator comes out in the file's code page.
    EXPECT_EQ(str(&coreOf(v[1])->charSep), c.pcSepOut);
    // A UTF-16 file still has its columns made in 1208.
    EXPECT_EQ(static_cast<uint16_t>(colOf(v[1], TOKEN_COL)->sCCSID), c.usRow);
    // v[2] is the record end, whose constant is held in the row's code page.
    zorucoreData *pend = coreOf(v[2]);
    EXPECT_EQ(str(pend->pcharConstant), "\n");
    EXPECT_EQ(pend->pcharConstant->usCCSID, c.usRow);
    /* the record converters: UTF-8 in, ibm-1200 out, only for a UTF-16 file */
    bool boUtf16 = c.usMixed == 1200;
    // Only a UTF-16 file gives the record end its own converters: in from UTF-8, out to UTF-16BE.
    ASSERT_EQ(pend->pconvToUtf16 != nullptr, boUtf16);
    ASSERT_EQ(pend->pconvFromUtf16 != nullptr, boUtf16);
    if (boUtf16) {
      UErrorCode err = U_ZERO_ERROR;
      EXPECT_STREQ(ucnv_getName(pend->pconvToUtf16, &err), "UTF-8");
      EXPECT_STREQ(ucnv_getName(pend->pconvFromUtf16, &err), "UTF-16BE");
    }
  }
}

TEST_F(CtrlTest, SeparatorThatWouldStandInsideAFieldIsRefused)
{
  struct {
    int iSlot;
    const char *pcValue;
    const char *pcSep;
    const char *pcWhy;   /* NULL: accepted */
  } acase[] = {
    {TOKEN_DELIM, ";", ";", "THE SEPARATOR IS THE DELIMITER"},
    {TOKEN_DECIMAL, ",", ",", "THE SEPARATOR IS THE DECIMAL POINT"},
    {TOKEN_DATEDELIM, "-", "-", "THE SEPARATOR IS A CHARACTER OF NUMBERS"},
    {TOKEN_DATEDELIM, "/", "/", "THE SEPARATOR IS IN THE DATE DELIMITER"},
    {TOKEN_DECIMAL, ",", ";", nullptr},
  };
  for (auto &c : acase) {
    SCOPED_TRACE(std::string(c.pcValue) + " " + c.pcSep);
    TearDown();
    SetUp();
    // Format 1 with a separator on UNLOAD that clashes with another option of the case.
    setInt(pselect, TOKEN_FORMAT, 1);
    setText(punload, TOKEN_SEP, c.pcSep);
    // The clashing option is set on UNLOAD next to the separator.
    setText(punload, c.iSlot, c.pcValue);
    select({kId, kHired});
    std::vector<std::string> vMessages;
    int rc = prepare(&vMessages);
    // Only a DECIMAL "," with separator ";" is accepted.
    if (c.pcWhy == nullptr) {
      EXPECT_EQ(rc, 0);
      EXPECT_TRUE(vMessages.empty());
    } else {
      // A clash returns ZORCTRLU_RC_DELCLASH with one message that names the reason.
      EXPECT_EQ(rc, ZORCTRLU_RC_DELCLASH);
      EXPECT_EQ(vMessages, std::vector<std::string>{"ZORU472E FORMAT DELIMITED: " + std::string(c.pcWhy) +
                                                    ", THE FILE COULD NOT BE READ BACK\n"});
    }
  }
}

TEST_F(CtrlTest, DefaultTextOfACharacterColumnHasItsDelimitersDoubled)
{
  // Under the DEL default the catalogue's 'a"b' becomes "a""b": the quotes become delimiters and
  // the " inside is doubled.
  select({{"Q", ZORCOL_T_VARCHAR, 5, 7, 819, false, "'a\"b'"}});
  ASSERT_EQ(prepare(), 0);
  zorucoreData *pcore = coreOf(subTasks(pselect)[0]);
  EXPECT_EQ(std::string(pcore->pcDefault, static_cast<size_t>(pcore->sDefaultLength)), "\"a\"\"b\"");
  TearDown();
  SetUp();
  // DOUBLE DELIM 0 on the SELECT itself keeps the inner " single.
  setInt(pselect, TOKEN_DOUBLE_DELIM, 0);
  select({{"Q", ZORCOL_T_VARCHAR, 5, 7, 819, false, "'a\"b'"}});
  ASSERT_EQ(prepare(), 0);
  pcore = coreOf(subTasks(pselect)[0]);
  EXPECT_EQ(std::string(pcore->pcDefault, static_cast<size_t>(pcore->sDefaultLength)), "\"a\"b\"");
}

/* ------------------------------------------------------- ignored options */

TEST_F(CtrlTest, OptionsTheFormatDoesNotApplyAreReported)
{
  /* what the parameter library holds is no option given: never reported */
  setLetter(pparmlib, TOKEN_DATE, 10, 'C');
  // PARMLIB values of DATE, NULL and PIC must not count as options the block gave.
  add(pparmlib, zoratomCreateDoubleChar(tok(TOKEN_NULL), text("\x00"), text("\xFF"), nullptr, nullptr));
  setInt(pparmlib, TOKEN_PIC, 0xC112);
  struct {
    const char *pcWhat;
    int iFormat;
    std::vector<int> viGiven;   /* slots given on the block */
    std::vector<std::string> vExpect;
  } acase[] = {
    {"nothing given", 13, {}, {}},
    {"DEL keeps its date and time layouts", 13, {TOKEN_DATE, TOKEN_TIMESTAMP},
     {"ZORU474W OPTION DATE IS IGNORED UNDER FORMAT DEL\n", "ZORU474W OPTION TIMESTAMP IS IGNORED UNDER FORMAT DEL\n"}},
    {"DELIMITED applies them", 1, {TOKEN_DATE, TOKEN_TIME}, {}},
    {"IXF keeps ISO dates and times", 11, {TOKEN_TIME, TOKEN_DATEDELIM},
     {"ZORU474W OPTION TIME IS IGNORED UNDER FORMAT IXF\n", "ZORU474W OPTION DATEDELIM IS IGNORED UNDER FORMAT IXF\n"}},
    {"no format reads NULL, NULL DELIM or PIC", 1, {TOKEN_NULL, TOKEN_NULLDELIM, TOKEN_PIC},
     {"ZORU474W OPTION NULL IS IGNORED UNDER FORMAT DELIMITED\n",
      "ZORU474W OPTION NULL DELIM IS IGNORED UNDER FORMAT DELIMITED\n",
      "ZORU474W OPTION PIC IS IGNORED UNDER FORMAT DELIMITED\n"}},
  };
  for (auto &c : acase) {
    SCOPED_TRACE(c.pcWhat);
    std::vector<std::string> vMessages;
    // A fresh SELECT per case, added under UNLOAD, with zorcontrolUdbIgnoredOptions called on it
    // alone.
    zortask *pother = zortaskCreate("SELECT");
    ASSERT_EQ(zortaskAddSubTask(punload, pother), 0);
    for (int iSlot : c.viGiven) {
      // PIC goes on GLOBAL and every other option on UNLOAD, so both levels above the SELECT are
      // covered.
      zortask *ptask = iSlot == TOKEN_PIC ? pglobal : punload;
      switch (iSlot) {
        case TOKEN_DATE: setLetter(ptask, iSlot, 10, 'A'); break;
        case TOKEN_TIME: setLetter(ptask, iSlot, 11, 'B'); break;
        case TOKEN_TIMESTAMP: setLetter(ptask, iSlot, 12, 'A'); break;
        case TOKEN_NULL: add(ptask, zoratomCreateDoubleChar(tok(iSlot), text("N"), text("-"), nullptr, nullptr)); break;
        case TOKEN_DATEDELIM: setText(ptask, iSlot, "/"); break;
        default: setInt(ptask, iSlot, 1); break;
      }
    }
    // Only the options the format does not apply are reported, one warning each, in the order the
    // case gives them.
    auto v = zavtestMessages([&] { EXPECT_EQ(zorcontrolUdbIgnoredOptions(pcontrol, pother, c.iFormat), 0); });
    EXPECT_EQ(v, c.vExpect);
    for (int iSlot : c.viGiven) {
      // Removed from both blocks, since only one of them holds the atom, so the next case starts
      // with none of this case's options.
      zoratomDestroy(zortaskRemoveAtom(pglobal, tok(iSlot)));
      zoratomDestroy(zortaskRemoveAtom(punload, tok(iSlot)));
    }
  }
}

TEST_F(CtrlTest, IxfDatesAndTimesKeepTheirIsoText)
{
  setInt(pselect, TOKEN_FORMAT, 11);
  setText(pselect, TOKEN_TBNAME, "EMP");
  // DATE 'A' and DATEDELIM "/" on UNLOAD, which IXF reports and does not apply; no TBQUALIFIER is
  // set here and preparation still returns 0.
  setLetter(punload, TOKEN_DATE, 10, 'A');
  setText(punload, TOKEN_DATEDELIM, "/");
  select({{"D", ZORCOL_T_DATE, 4, 4, 0, false, nullptr}, {"T", ZORCOL_T_TIMESTAMP, 10, 10, 0, false, nullptr}});
  std::vector<std::string> vMessages;
  ASSERT_EQ(prepare(&vMessages), 0);
  EXPECT_EQ(vMessages, (std::vector<std::string>{"ZORU474W OPTION DATE IS IGNORED UNDER FORMAT IXF\n",
                                                  "ZORU474W OPTION DATEDELIM IS IGNORED UNDER FORMAT IXF\n"}));
  auto v = subTasks(pselect);
  // The DATE template keeps the "-" form, not the "/" given.
  EXPECT_EQ(std::string(coreOf(v[1])->pcTemplate, static_cast<size_t>(coreOf(v[1])->sTemplateLength)), "0000-00-00");
  // The TIMESTAMP template keeps the same dashes, then dots between the time parts and six digits
  // after them.
  EXPECT_EQ(std::string(coreOf(v[2])->pcTemplate, static_cast<size_t>(coreOf(v[2])->sTemplateLength)),
            "0000-00-00-00.00.00.000000");
}

TEST_F(CtrlTest, IxfKeepsTheDatabaseCodePagesWhateverTheCcsidOption)
{
  setInt(pselect, TOKEN_FORMAT, 11);
  setText(pselect, TOKEN_TBNAME, "EMP");
  // A CCSID triple on UNLOAD that IXF reports as ignored.
  add(punload, zoratomCreateTripleShort(tok(TOKEN_CCSID), 1208, 1208, 1200, nullptr, nullptr));
  select({kName});
  std::vector<std::string> vMessages;
  ASSERT_EQ(prepare(&vMessages), 0);
  EXPECT_EQ(vMessages, std::vector<std::string>{"ZORU474W OPTION CCSID IS IGNORED UNDER FORMAT IXF\n"});
  /* the SELECT's own triple is the database's (ASIS), the block's stays as given */
  zoratom *pccsid = own(pselect, TOKEN_CCSID);
  ASSERT_NE(pccsid, nullptr);
  EXPECT_EQ(pccsid->value.ausShort[0], 819);
  // The block's atom is left as given; only the SELECT gets the database triple.
  EXPECT_EQ(own(punload, TOKEN_CCSID)->value.ausShort[0], 1208);
  zoratom *pheader = own(pselect, TOKEN_HEADER_IXF);
  ASSERT_NE(pheader, nullptr);
  // The header holds the code page as five digits starting at offset 45.
  EXPECT_EQ(str(pheader->value.pchar).substr(45, 5), "00819");
}

TEST_F(CtrlTest, IxfFileMaxSizeMustLeaveRoomAfterTheHeader)
{
  /* H (57) + T (1610) + one C (878) record: 2545 bytes */
  struct {
    int32_t iUnit, iNumber;
    int rc;
  } acase[] = {{0, 2545, ZORCTRLU_RC_FILEMAX}, {0, 2546, 0}, {1, 2, ZORCTRLU_RC_FILEMAX}, {1, 3, 0}};
  for (auto &c : acase) {
    SCOPED_TRACE(c.iNumber);
    TearDown();
    SetUp();
    setInt(pselect, TOKEN_FORMAT, 11);
    setText(pselect, TOKEN_TBNAME, "EMP");
    // FILEMAXSIZE is created as a type atom holding the unit and the number.
    add(punload, zoratomCreateType(tok(TOKEN_FILEMAXSIZE), c.iUnit, c.iNumber, nullptr, nullptr));
    select({kId});
    std::vector<std::string> vMessages;
    EXPECT_EQ(prepare(&vMessages), c.rc);
    if (c.rc != 0) {
      // The message gives the limit in bytes, the number times 1024 under unit 1.
      long long llMax = c.iUnit == 1 ? c.iNumber * 1024LL : c.iNumber;
      EXPECT_EQ(vMessages, std::vector<std::string>{"ZORU475E FILEMAXSIZE OF " + std::to_string(llMax) +
                                                    " BYTES LEAVES NO ROOM FOR ROWS AFTER THE IXF HEADER OF 2545 BYTES\n"});
    }
  }
}

}  // namespace
