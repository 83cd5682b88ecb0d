/*
** zor3write_test.cpp
**   The writer on real files in a temporary directory: the synchronous and
**   the threaded writer give the same files byte for byte (rows larger than a
**   buffer, rotation at FILEMAXSIZE with its file names and ZORU410I
**   reports), MAXROWS / SIZELIMIT and the IXF header take-back, append and
**   replace, standard output, repeated flushes, LOB files with and without
**   location specifiers, LOB name cycling without overwriting, the space
**   reserved ahead of large files given back however they end, and failures
**   (full disk, open failures, a failed open inside the thread) that are
**   reported and never hang.  An alarm bounds every test.
*/
#include "io/zor3write.h"

#include <gtest/gtest.h>

#include "tests/zavtest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/obf.h"
#include "common/ochar.h"
#include "common/olist.h"
#include "model/token.h"
#include "model/tools.h"
#include "model/udb.h"
#include "model/zoratom.h"
#include "model/zortask.h"

namespace {

// Both checks are ASSERTs inside a void helper, so a null atom or a nonzero result from
// zortaskAddAtom ends only this helper; the calling test goes on and shows the failure.
void _add(zortask *ptask, zoratom *patom)
{
  ASSERT_NE(patom, nullptr);
  ASSERT_EQ(zortaskAddAtom(ptask, patom), 0);
}

// Clone callback given to olistCreateRef in lobFiles: it turns the list's void pointer back into
// an ochar and returns a copy of it.
void *_cloneText(void *p)
{
  return ocharClone(static_cast<ochar *>(p));
}

// Free callback paired with _cloneText in lobFiles; it turns the list's void pointer back into an
// ochar and destroys it.
void _destroyText(void *p)
{
  ocharDestroy(static_cast<ochar *>(p));
}

/* A LOB directory for the partitions listed (none: every partition). */
struct LobDir {
  // Directory path; lobDirs turns it into the udbLobPath's pcharPath.
  std::string strPath;
  // Partitions the directory serves. When this is empty, lobDirs leaves pobfPart unset.
  std::vector<int> viParts;
};

/* A SELECT task with the atoms the writer reads. */
struct Select {
  // Owned by the Select; the destructor destroys it.
  zortask *ptask = nullptr;
  olist *plistLob = nullptr;   /* borrowed by its atom, as the parser makes it */

  // A null qualifier or table leaves that atom out of the task. The standard-output test builds a
  // Select with no qualifier, and its ZORU410I then shows the qualifier as "".
  explicit Select(const char *pcQualifier = "ZAV", const char *pcTable = "T1")
  {
    ptask = zortaskCreateNamed(gapnameTotalToken[TOKEN_SELECT]);
    if (pcTable != nullptr)
      _add(ptask, zoratomCreate(gapnameTotalToken[TOKEN_TBNAME], ZORATOM_OCHAR, 0, (uintptr_t)zavtestText(pcTable), nullptr, nullptr));
    if (pcQualifier != nullptr)
      _add(ptask, zoratomCreate(gapnameTotalToken[TOKEN_TBQUALIFIER], ZORATOM_OCHAR, 0, (uintptr_t)zavtestText(pcQualifier),
                                nullptr, nullptr));
  }
  // The task is destroyed before the LOB path list because its TOKEN_LOB atom only borrows that
  // list. Each udbLobPath is then freed one by one, and the list last.
  ~Select()
  {
    zortaskDestroy(ptask);
    if (plistLob != nullptr) {
      olistIterator iter;
      olistIteratorInit(&iter, plistLob);
      while (olistIteratorNext(&iter)) udbLobPathDestroy(static_cast<udbLobPath *>(olistIteratorGetRef(&iter)));
      olistIteratorDestroy(&iter);
      olistDestroy(plistLob);
    }
  }
  // The value is cast through uint32_t before uintptr_t, so a negative value is stored
  // zero-extended in the low 32 bits and is not sign-extended. The atom is marked
  // ZORATOM_BORROWED. Returns *this so that calls can be chained.
  Select &integer(int iToken, int32_t iValue)
  {
    _add(ptask, zoratomCreate(gapnameTotalToken[iToken], ZORATOM_INTEGER, ZORATOM_BORROWED, (uintptr_t)(uint32_t)iValue,
                              nullptr, nullptr));
    return *this;
  }
  /* a size {unit, number}: unit 1 K, 2 M, 3 G, 0 bytes */
  Select &size(int iToken, int32_t iUnit, int32_t iNumber)
  {
    // Builds the {unit, number} size atom. The tests here use only unit 0 (bytes) and unit 1 (K).
    _add(ptask, zoratomCreateType(gapnameTotalToken[iToken], iUnit, iNumber, nullptr, nullptr));
    return *this;
  }
  // The names list is added with flag 0, unlike the borrowed LOB path list. The destructor frees
  // only plistLob, so this list is left to the task.
  Select &lobFiles(const std::vector<std::string> &vNames)
  {
    // The callbacks let the list copy and free its ochar entries.
    olist *plist = olistCreateRef(_cloneText, _destroyText);
    for (const std::string &str : vNames) olistAppendRef(plist, zavtestText(str), 1);
    _add(ptask, zoratomCreate(gapnameTotalToken[TOKEN_LOBFILE], ZORATOM_OLIST, 0, (uintptr_t)plist, nullptr, nullptr));
    return *this;
  }
  // Each LobDir becomes a udbLobPath. Its partitions, if any, become bits in a bit set, so the
  // writer can skip directories that do not serve its partition.
  Select &lobDirs(const std::vector<LobDir> &vDirs)
  {
    plistLob = olistCreateRef(nullptr, nullptr);
    for (const LobDir &dir : vDirs) {
      udbLobPath *plob = udbLobPathCreate();
      plob->pcharPath = zavtestText(dir.strPath);
      if (!dir.viParts.empty()) {
        // A bit set sized 255; each listed partition number sets one bit in it.
        plob->pobfPart = obfCreate(255);
        for (int i : dir.viParts) obfSet(plob->pobfPart, static_cast<uint32_t>(i));
      }
      olistAppendRef(plistLob, plob, 0);
    }
    // Marked ZORATOM_BORROWED, so the Select keeps ownership of plistLob and frees it in its
    // destructor.
    _add(ptask, zoratomCreate(gapnameTotalToken[TOKEN_LOB], ZORATOM_OLIST, ZORATOM_BORROWED, (uintptr_t)plistLob, nullptr,
                              nullptr));
    return *this;
  }
};

/* An output item; REPLACE unless told otherwise. */
struct Output {
  // Created with the given name and mode; the destructor releases it. Tests that write to standard
  // output pass nullptr to the writer instead of an Output.
  udbOutFile *pout;
  explicit Output(const std::string &strName, uint32_t ulMode = UDB_MODE_REPLACE | UDB_MODE_CURRENT)
      : pout(udbOutFileCreate(zavtestText(strName), nullptr, nullptr, ulMode))
  {
  }
  ~Output() { udbOutFileDestroy(pout); }
};

// Reads the whole file as raw bytes, so NUL and any other byte survive the comparison.
std::string _content(const std::string &strPath)
{
  std::vector<unsigned char> v = zavtestReadFile(strPath);
  return std::string(v.begin(), v.end());
}

/* Every file of the directory with its content, by name. */
std::map<std::string, std::string> _files(const zavtestTempDir &dir)
{
  // Only regular files are collected, so directories are skipped. A name seen twice cannot occur,
  // because std::map keys are unique.
  std::map<std::string, std::string> m;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path))
    if (entry.is_regular_file()) m[entry.path().filename().string()] = _content(entry.path().string());
  return m;
}

/* Rows of varied lengths (1 to iMax bytes), each distinct. */
std::vector<std::string> _rows(int iCount, int iMax)
{
  std::vector<std::string> v;
  for (int i = 0; i < iCount; i++) {
    // For example, with iMax 150: i=0 gives length 1, i=1 gives 1+37=38, i=3 gives 1+(111+1)=113.
    // Each row starts with "i:" and is then filled with letters chosen by position and i.
    int iLength = 1 + (i * 37 + i / 3) % iMax;
    std::string str = std::to_string(i) + ":";
    while (static_cast<int>(str.size()) < iLength) str += static_cast<char>('a' + (str.size() + i) % 26);
    // Cuts the row when the length is shorter than the "i:" prefix. For example, i=0 gives just
    // "0".
    str.resize(static_cast<size_t>(iLength));
    v.push_back(str);
  }
  return v;
}

/* What rotation at FILEMAXSIZE must give: a file that holds bytes is closed
** before a row that would take it past the limit. */
std::vector<std::string> _expectedFiles(const std::vector<std::string> &vRows, int64_t llMax)
{
  // Starts with one empty file, so no rows still gives one expected file. This matches a run that
  // opens and closes without writing.
  std::vector<std::string> v(1);
  for (const std::string &str : vRows) {
    // A row goes into a new file only when the current file is not empty and the row would take it
    // past llMax. For example, with llMax 100 and 40-byte rows: 40, then 80, then 120 > 100 opens
    // a new file. A row longer than llMax still lands alone in a file. A negative llMax never
    // rotates.
    if (llMax >= 0 && !v.back().empty() && static_cast<int64_t>(v.back().size() + str.size()) > llMax) v.emplace_back();
    v.back() += str;
  }
  return v;
}

/* Name of file i of a rotation over "out.del". */
std::string _rotated(int i, const char *pcBase = "out")
{
  // File 0 keeps the .del extension. Later files are numbered with three digits: 1 gives
  // "out.001", 12 gives "out.012".
  if (i == 0) return std::string(pcBase) + ".del";
  char ac[16];
  std::snprintf(ac, sizeof ac, ".%3.3d", i);
  return pcBase + std::string(ac);
}

struct RunResult {
  // Every field starts at zero, so a step that did not run reads as success.
  int iRcOpen = 0;
  std::vector<int> viRc;       /* result of each row write */
  int iRcFlush = 0;
  int iRcClose = 0;
  // The messages issued from create to destroy, in order, as zavtestMessages captured them.
  std::vector<std::string> vMessages;
};

/* The owner's sequence: create, open, [header], rows, flush, close, destroy. */
RunResult _run(uint32_t ulType, Select &select, udbOutFile *pout, int32_t ilCapacity, const std::vector<std::string> &vRows,
         int32_t iPartition = -1, const std::string *pstrHeader = nullptr, ochar *pcharHost = nullptr)
{
  // Messages are captured around the whole lambda, so ZORU410I reports issued at close or destroy
  // are included. The header is set after open and before any row. Every row is written even after
  // a failure, and each return code is kept, so tests can check that a failure sticks.
  RunResult run;
  run.vMessages = zavtestMessages([&] {
    zorwrite *pwrite = writeCreate(ulType, iPartition, pout, ilCapacity, pcharHost, select.ptask);
    run.iRcOpen = writeOpen(pwrite);
    if (pstrHeader != nullptr) {
      EXPECT_EQ(writeSetFileHeader(pwrite, pstrHeader->data(), static_cast<int32_t>(pstrHeader->size())), 0);
    }
    for (const std::string &str : vRows)
      run.viRc.push_back(pwrite->procWrite(pwrite, str.data(), static_cast<int32_t>(str.size())));
    run.iRcFlush = writeFlush(pwrite);
    run.iRcClose = writeClose(pwrite);
    writeDestroy(pwrite);
  });
  return run;
}

// Concatenates the first ulCount strings, or all of them if v is shorter. A count of 0 gives an
// empty string.
std::string _joined(const std::vector<std::string> &v, size_t ulCount)
{
  std::string str;
  for (size_t i = 0; i < ulCount && i < v.size(); i++) str += v[i];
  return str;
}

// Index 0 is the synchronous writer and index 1 the threaded one. The byte-for-byte test relies on
// this order.
const uint32_t gaulKinds[] = {ZORWRITE_SYNC, ZORWRITE_ASYNC};

class Zor3writeTest : public ::testing::Test {
protected:
  // Runs once for the suite, before any test builds a task from gapnameTotalToken names.
  static void SetUpTestSuite() { ASSERT_EQ(tokenInitKeyword(), 0); }
  void SetUp() override { alarm(120); }   /* a hang fails the test instead of stalling the suite */
  void TearDown() override { alarm(0); }
  // A fresh temporary directory for each test, used by the tests that do not make their own.
  zavtestTempDir dir;
};

/* ------------------------------------------------------------------ rows */

TEST_F(Zor3writeTest, SyncAndThreadedGiveTheExpectedFilesByteForByte)
{
  struct Case {
    const char *pcName;
    // iUnit uses the same codes as Select::size.
    int32_t iUnit, iNumber;     /* FILEMAXSIZE; iNumber < 0: none */
    // 0 leaves the choice of buffer size to the writer.
    int32_t ilCapacity;
    int iRows, iMaxRow;
  } aCases[] = {
      {"no limit, rows longer than the buffer", 0, -1, 64, 300, 150},
      {"FILEMAXSIZE 10K, default buffer lowered to it", 1, 10, 0, 2000, 60},
      {"FILEMAXSIZE above a smaller buffer", 0, 1000, 256, 400, 300},
      {"rows longer than FILEMAXSIZE", 0, 100, 0, 40, 250},
      {"FILEMAXSIZE equal to the buffer", 0, 512, 512, 300, 100},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.pcName);
    std::vector<std::string> vRows = _rows(c.iRows, c.iMaxRow);
    // Limit in bytes. For example, unit 1 with number 10 gives 10*1024 = 10240. Unit 0 is taken as
    // bytes, and a negative number means no limit (-1).
    int64_t llMax = c.iNumber < 0 ? -1 : (c.iUnit == 1 ? c.iNumber * 1024LL : c.iNumber);
    std::vector<std::string> vExpected = _expectedFiles(vRows, llMax);
    // One map per writer kind, compared with each other after both have run.
    std::map<std::string, std::string> aFiles[2];
    for (int k = 0; k < 2; k++) {
      SCOPED_TRACE(gaulKinds[k] == ZORWRITE_SYNC ? "synchronous" : "threaded");
      // A separate directory for each kind, so the rotated files of the two runs never mix.
      zavtestTempDir dirCase;
      Select select;
      if (c.iNumber >= 0) select.size(TOKEN_FILEMAXSIZE, c.iUnit, c.iNumber);
      Output out(dirCase.file("out.del"));
      RunResult run = _run(gaulKinds[k], select, out.pout, c.ilCapacity, vRows);
      EXPECT_EQ(run.iRcOpen, 0);
      EXPECT_EQ(run.iRcFlush, 0);
      for (int iRc : run.viRc) ASSERT_EQ(iRc, 0);
      aFiles[k] = _files(dirCase);
      ASSERT_EQ(aFiles[k].size(), vExpected.size());
      for (size_t i = 0; i < vExpected.size(); i++) {
        // count() is checked first because operator[] would quietly insert a missing name as an
        // empty file.
        ASSERT_EQ(aFiles[k].count(_rotated(static_cast<int>(i))), 1u) << _rotated(static_cast<int>(i));
        EXPECT_EQ(aFiles[k][_rotated(static_cast<int>(i))], vExpected[i]) << "file " << i;
      }
    }
    // Besides matching the expectation, the two writers must leave the very same set of files and
    // contents.
    EXPECT_EQ(aFiles[0], aFiles[1]);
  }
}

TEST_F(Zor3writeTest, RotationReportsEachFileWithItsOwnRows)
{
  // The first and second rows make 80 bytes. A third would make 120 > 100, so the files hold 80,
  // 80 and 40 bytes.
  std::vector<std::string> vRows(5, std::string(40, 'x'));   /* two rows per 100-byte file */
  ochar *pcharHost = zavtestText("hostA");
  for (uint32_t ulKind : gaulKinds) {
    SCOPED_TRACE(ulKind);
    zavtestTempDir dirCase;
    Select select;
    select.size(TOKEN_FILEMAXSIZE, 0, 100);
    Output out(dirCase.file("out.del"));
    // Partition 3 with a host. Partition 3 puts "_3" into every file name, and the host name
    // appears in each ZORU410I.
    RunResult run = _run(ulKind, select, out.pout, 0, vRows, 3, nullptr, pcharHost);
    // The stem of the expected names; each file adds .del, .001 or .002 to it.
    std::string strBase = dirCase.file("out_3");
    std::map<std::string, std::string> files = _files(dirCase);
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files["out_3.del"].size(), 80u);
    EXPECT_EQ(files["out_3.001"].size(), 80u);
    EXPECT_EQ(files["out_3.002"].size(), 40u);
    // Builds the expected ZORU410I line for one file and its row count.
    auto msg = [&](int iRows, const std::string &strFile) {
      return "ZORU410I ZAV UTILITY HAS UNLOADED " + std::to_string(iRows) + " ROWS ON hostA HOST FOR ZAV.T1 IN " +
             strFile + ".\n";
    };
    /* whether the writing thread or the writer itself closed the file */
    EXPECT_EQ(run.vMessages, (std::vector<std::string>{msg(2, strBase + ".del"), msg(2, strBase + ".001"),
                                                       msg(1, strBase + ".002")}));
  }
  // The host text is freed only after both writer kinds have used it.
  ocharDestroy(pcharHost);
}

TEST_F(Zor3writeTest, EveryRotatedFileBeginsWithTheFileHeader)
{
  /* the header counts in FILEMAXSIZE; a file is closed only once it holds a row after it */
  const std::string strHeader(60, 'H');
  // Case 1: a 60-byte header plus 20-byte rows under 100 gives 60+20+20 = 100, which fits; a third
  // row would make 120, so the files get 2, 2 and 1 rows. Case 2: 60+40 = 100 > 70, but a file
  // holding only the header still takes one row. Case 3: no rows gives one file with the header
  // alone.
  struct Case {
    const char *pcName;
    int32_t iFileMax;
    int iRows, iRowSize;
    std::vector<int> viRowsPerFile;
  } aCases[] = {
      {"two rows after the header per file", 100, 5, 20, {2, 2, 1}},
      {"a row longer than the room after the header still gets a file", 70, 3, 40, {1, 1, 1}},
      {"no rows: the header alone", 100, 0, 20, {0}},
  };
  for (const Case &c : aCases) {
    for (uint32_t ulKind : gaulKinds) {
      SCOPED_TRACE(std::string(c.pcName) + (ulKind == ZORWRITE_SYNC ? " synchronous" : " threaded"));
      zavtestTempDir dirCase;
      Select select;
      select.size(TOKEN_FILEMAXSIZE, 0, c.iFileMax);
      std::vector<std::string> vRows;
      // Row i is made of the letter 'a'+i, so a row put in the wrong file shows in the comparison.
      for (int i = 0; i < c.iRows; i++) vRows.push_back(std::string(static_cast<size_t>(c.iRowSize), 'a' + i));
      Output out(dirCase.file("out.del"));
      RunResult run = _run(ulKind, select, out.pout, 0, vRows, -1, &strHeader);
      for (int iRc : run.viRc) EXPECT_EQ(iRc, 0);
      EXPECT_EQ(run.iRcFlush, 0);
      EXPECT_EQ(run.iRcClose, 0);
      std::map<std::string, std::string> files = _files(dirCase);
      ASSERT_EQ(files.size(), c.viRowsPerFile.size());
      size_t ulRow = 0;
      for (size_t i = 0; i < c.viRowsPerFile.size(); i++) {
        // Each rotated file is expected to start with the whole header, followed by its own rows
        // in order.
        std::string strExpected = strHeader;
        for (int k = 0; k < c.viRowsPerFile[i]; k++) strExpected += vRows[ulRow++];
        EXPECT_EQ(files[_rotated(static_cast<int>(i))], strExpected) << _rotated(static_cast<int>(i));
      }
      /* each file is reported with its own rows */
      ASSERT_EQ(run.vMessages.size(), c.viRowsPerFile.size());
      for (size_t i = 0; i < c.viRowsPerFile.size(); i++)
        EXPECT_NE(run.vMessages[i].find("UNLOADED " + std::to_string(c.viRowsPerFile[i]) + " ROWS"), std::string::npos)
            << run.vMessages[i];
    }
  }

  /* a LOB-file writer takes no header, nor a writer that has written rows */
  Select select;
  // A LOB writer with no output file and default capacity, enough to check that writeSetFileHeader
  // answers ORC_INVALID.
  zorwrite *pwrite = writeCreate(ZORWRITE_LOB, -1, nullptr, 0, nullptr, select.ptask);
  EXPECT_EQ(writeSetFileHeader(pwrite, "H", 1), ORC_INVALID);
  writeDestroy(pwrite);
}

TEST_F(Zor3writeTest, StandardOutputIsNotRotated)
{
  // A 10-byte FILEMAXSIZE, small enough to rotate any real file.
  Select select;
  select.size(TOKEN_FILEMAXSIZE, 0, 10);
  for (uint32_t ulKind : gaulKinds) {
    // A null output item means standard output. For both kinds, writeCreate then sets no size
    // limit (-1) and does not mark the writer limited.
    zorwrite *pwrite = writeCreate(ulKind, -1, nullptr, 0, nullptr, select.ptask);
    EXPECT_EQ(pwrite->llFileMaxSize, -1);
    EXPECT_EQ(pwrite->iLimited, 0);
    writeDestroy(pwrite);
  }
}

TEST_F(Zor3writeTest, LimitsStopTheCallerAtTheRightRow)
{
  const std::string strHeader = "HEADER-RECORD\n";
  struct Case {
    const char *pcName;
    // Selects whether the Select gets an integer atom or a size atom in bytes.
    int iToken;                  /* TOKEN_MAXROWS or TOKEN_SIZELIMIT */
    int32_t iValue;
    bool boHeader;
    size_t ulRowsWritten;        /* rows in the file */
    // For example, with SIZELIMIT 30 and 10-byte rows, the third row (index 2) brings the total to
    // exactly 30. It is still written but is answered with the limit code. SIZELIMIT 25 gives the
    // same result, because that row crosses the limit. With MAXROWS 0 every write is answered with
    // the limit code.
    int iFirstLimit;             /* index of the first write answered with the limit code */
  } aCases[] = {
      {"MAXROWS 5", TOKEN_MAXROWS, 5, false, 5, 5},
      {"MAXROWS 5 after an IXF header", TOKEN_MAXROWS, 5, true, 5, 5},
      {"MAXROWS 0 after an IXF header writes the header alone", TOKEN_MAXROWS, 0, true, 0, 0},
      {"SIZELIMIT reached by the third row, which is written", TOKEN_SIZELIMIT, 30, false, 3, 2},
      {"SIZELIMIT passed by the third row", TOKEN_SIZELIMIT, 25, false, 3, 2},
  };
  // Ten rows of ten bytes, so SIZELIMIT cases count in whole rows.
  std::vector<std::string> vRows(10, "0123456789");
  for (const Case &c : aCases) {
    for (uint32_t ulKind : gaulKinds) {
      SCOPED_TRACE(std::string(c.pcName) + (ulKind == ZORWRITE_SYNC ? " synchronous" : " threaded"));
      zavtestTempDir dirCase;
      Select select;
      if (c.iToken == TOKEN_MAXROWS) select.integer(TOKEN_MAXROWS, c.iValue);
      else select.size(TOKEN_SIZELIMIT, 0, c.iValue);
      Output out(dirCase.file("out.del"));
      // A 16-byte buffer holds only one 10-byte row, so the limit has to be enforced across many
      // small flushes.
      RunResult run = _run(ulKind, select, out.pout, 16, vRows, -1, c.boHeader ? &strHeader : nullptr);
      ASSERT_EQ(run.viRc.size(), vRows.size());
      /* from the limit on every write is answered with the limit code */
      for (int i = 0; i < static_cast<int>(run.viRc.size()); i++)
        EXPECT_EQ(run.viRc[i], i >= c.iFirstLimit ? ZORWRITE_RC_LIMIT : 0) << "row " << i;
      // The header is written even under MAXROWS 0, and the row counts do not include it.
      std::string strHead = c.boHeader ? strHeader : "";
      EXPECT_EQ(_content(dirCase.file("out.del")), strHead + _joined(vRows, c.ulRowsWritten));
      // One report for the single file, counting only the rows actually written.
      ASSERT_EQ(run.vMessages.size(), 1u);
      EXPECT_NE(run.vMessages[0].find("UNLOADED " + std::to_string(c.ulRowsWritten) + " ROWS"), std::string::npos)
          << run.vMessages[0];
    }
  }
}

/* A block of rows stands for the rows one after the other: between rows
   written one by one, small blocks (into the buffer) and large ones (written
   from the caller's memory once what the writer holds is out) give the same
   file and row count; a writer with limits takes no block. */
TEST_F(Zor3writeTest, BlocksOfRowsGiveTheFileAndCountOfTheirRows)
{
  const std::string strHeader = "HEADER-RECORD\n";
  // 3000 rows of 1 to 120 bytes. A block of 1500 rows is far larger than a 4096-byte buffer or the
  // default one, while a block of 3 rows fits into either.
  std::vector<std::string> vRows = _rows(3000, 120);
  /* pieces: rows taken one by one (false) or as one block (true), and how many */
  const std::vector<std::pair<bool, size_t>> vPieces = {{false, 7},   {true, 3},    {true, 1500}, {false, 1},
                                                       {true, 0},    {true, 1200}, {false, 40},  {true, 249}};
  for (bool boHeader : {false, true}) {
    for (uint32_t ulKind : gaulKinds) {
      // 0 lets the writer pick its buffer; 4096 fixes it.
      for (int32_t ilCapacity : {0, 4096}) {
        SCOPED_TRACE(std::string(boHeader ? "header, " : "") + (ulKind == ZORWRITE_SYNC ? "synchronous" : "threaded") +
                     ", buffer " + std::to_string(ilCapacity));
        zavtestTempDir dirCase;
        Select select;
        Output out(dirCase.file("out.del"));
        std::vector<std::string> vMessages = zavtestMessages([&] {
          zorwrite *pwrite = writeCreate(ulKind, -1, out.pout, ilCapacity, nullptr, select.ptask);
          ASSERT_EQ(writeOpen(pwrite), 0);
          if (boHeader) {
            EXPECT_EQ(writeSetFileHeader(pwrite, strHeader.data(), static_cast<int32_t>(strHeader.size())), 0);
          }
          EXPECT_TRUE(writeTakesBlocks(pwrite));
          size_t ulNext = 0;
          // The counts add up to 3000: 7+3+1500+1+0+1200+40+249. The empty block checks that
          // writeBlock with zero bytes and zero rows succeeds and changes nothing.
          for (const auto &[boBlock, ulCount] : vPieces) {
            if (boBlock) {
              // Joins the next ulCount rows into one contiguous block, as a caller would hand them
              // over.
              std::string strBlock = _joined(std::vector<std::string>(vRows.begin() + static_cast<long>(ulNext), vRows.end()),
                                             ulCount);
              // The row count is passed along with the bytes, so the writer can count rows it
              // never sees one by one. The final report checks that count.
              EXPECT_EQ(writeBlock(pwrite, strBlock.data(), static_cast<int64_t>(strBlock.size()),
                                   static_cast<int64_t>(ulCount)),
                        0);
            } else {
              for (size_t i = ulNext; i < ulNext + ulCount; i++)
                EXPECT_EQ(pwrite->procWrite(pwrite, vRows[i].data(), static_cast<int32_t>(vRows[i].size())), 0);
            }
            ulNext += ulCount;
          }
          ASSERT_EQ(ulNext, vRows.size());
          EXPECT_EQ(writeFlush(pwrite), 0);
          EXPECT_EQ(writeClose(pwrite), 0);
          writeDestroy(pwrite);
        });
        // Whatever mix of single rows and blocks is used, the file must be the header (if any)
        // followed by all 3000 rows in order.
        EXPECT_EQ(_content(dirCase.file("out.del")), (boHeader ? strHeader : "") + _joined(vRows, vRows.size()));
        ASSERT_EQ(vMessages.size(), 1u);
        // The count includes the rows given in blocks.
        EXPECT_NE(vMessages[0].find("UNLOADED " + std::to_string(vRows.size()) + " ROWS"), std::string::npos)
            << vMessages[0];
      }
    }
  }
  /* MAXROWS, SIZELIMIT or FILEMAXSIZE: rows one by one, so that a limit stops at its row */
  for (int iCase = 0; iCase < 3; iCase++) {
    // One case per kind of limit. Each must refuse blocks, because a block could carry rows past
    // the limit's row.
    zavtestTempDir dirCase;
    Select select;
    if (iCase == 0) select.integer(TOKEN_MAXROWS, 5);
    if (iCase == 1) select.size(TOKEN_SIZELIMIT, 0, 1000);
    if (iCase == 2) select.size(TOKEN_FILEMAXSIZE, 0, 1000);
    Output out(dirCase.file("out.del"));
    zavtestMessages([&] {
      zorwrite *pwrite = writeCreate(ZORWRITE_ASYNC, -1, out.pout, 0, nullptr, select.ptask);
      ASSERT_EQ(writeOpen(pwrite), 0);
      EXPECT_FALSE(writeTakesBlocks(pwrite)) << iCase;
      // The block is refused with ORC_INVALID. The flush and close that follow are not checked.
      EXPECT_EQ(writeBlock(pwrite, "a\n", 2, 1), ORC_INVALID) << iCase;
      writeFlush(pwrite);
      writeClose(pwrite);
      writeDestroy(pwrite);
    });
  }
}

TEST_F(Zor3writeTest, AppendKeepsAndReplaceTruncates)
{
  std::vector<std::string> vRows = _rows(50, 30);
  for (uint32_t ulKind : gaulKinds) {
    for (uint32_t ulMode : {UDB_MODE_REPLACE, UDB_MODE_APPEND}) {
      SCOPED_TRACE(std::to_string(ulKind) + "/" + std::to_string(ulMode));
      zavtestTempDir dirCase;
      // Writes a known prefix, so append is seen to keep it and replace to drop it.
      std::ofstream(dirCase.file("out.del")) << "previous content\n";
      Select select;
      Output out(dirCase.file("out.del"), ulMode | UDB_MODE_CURRENT);
      _run(ulKind, select, out.pout, 100, vRows);
      std::string strPrefix = ulMode == UDB_MODE_APPEND ? "previous content\n" : "";
      EXPECT_EQ(_content(dirCase.file("out.del")), strPrefix + _joined(vRows, vRows.size()));
      // Only checks that the file exists after the run.
      struct stat st;
      ASSERT_EQ(stat(dirCase.file("out.del").c_str(), &st), 0);
    }
  }
  /* a new file is made with mode 0644 (less the umask) */
  zavtestTempDir dirNew;
  Select select;
  Output out(dirNew.file("new.del"));
  // With umask 022, creation mode 0644 stays 0644. The previous umask is restored at once so other
  // tests are not affected.
  mode_t old = umask(022);
  _run(ZORWRITE_SYNC, select, out.pout, 0, vRows);
  umask(old);
  struct stat st;
  ASSERT_EQ(stat(dirNew.file("new.del").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(Zor3writeTest, StandardOutputIsWrittenNeverClosedAndReportedAsStdout)
{
  std::vector<std::string> vRows = _rows(100, 40);
  for (uint32_t ulKind : gaulKinds) {
    SCOPED_TRACE(ulKind);
    std::string strPath = dir.path + "/stdout" + std::to_string(ulKind);
    // Flushes stdio first, so output buffered before the redirection does not land in the file
    // that stands in for standard output.
    std::fflush(stdout);
    // Keeps the real standard output, to be restored after the run.
    int iSaved = dup(1);
    int iFd = open(strPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(iFd, 0);
    // Points descriptor 1 at the file; the writer given no output item writes there.
    dup2(iFd, 1);
    close(iFd);
    // No qualifier atom, so the report shows the qualifier as "".
    Select select(nullptr, "T1");
    RunResult run = _run(ulKind, select, nullptr, 50, vRows);
    // F_GETFD returns -1 only when descriptor 1 is closed. It is checked after close and destroy,
    // so a writer that closed standard output would show here.
    int iStillOpen = fcntl(1, F_GETFD);
    // Restores standard output before any EXPECT, so gtest's own output goes to the terminal.
    dup2(iSaved, 1);
    close(iSaved);
    EXPECT_NE(iStillOpen, -1);
    EXPECT_EQ(_content(strPath), _joined(vRows, vRows.size()));
    // With no host the report reads "ON  HOST" with two spaces, and the file is named stdout.
    EXPECT_EQ(run.vMessages, std::vector<std::string>{"ZORU410I ZAV UTILITY HAS UNLOADED 100 ROWS ON  HOST FOR \"\".T1 IN stdout.\n"});
  }
}

TEST_F(Zor3writeTest, RepeatedFlushesWriteEachByteOnce)
{
  std::vector<std::string> vRows = _rows(30, 20);
  for (uint32_t ulKind : gaulKinds) {
    SCOPED_TRACE(ulKind);
    zavtestTempDir dirCase;
    Select select;
    Output out(dirCase.file("out.del"));
    zavtestMessages([&] {
      // A 1000-byte buffer that these rows never fill, so only the explicit flushes move bytes to
      // the file.
      zorwrite *pwrite = writeCreate(ulKind, -1, out.pout, 1000, nullptr, select.ptask);
      ASSERT_EQ(writeOpen(pwrite), 0);
      for (size_t i = 0; i < vRows.size(); i++) {
        EXPECT_EQ(pwrite->procWrite(pwrite, vRows[i].data(), static_cast<int32_t>(vRows[i].size())), 0);
        // Flushes after rows 0, 7, 14, 21 and 28, each time with a partly filled buffer.
        if (i % 7 == 0) {
          EXPECT_EQ(writeFlush(pwrite), 0);
        }
      }
      // Two flushes with nothing new; neither may write any byte again.
      EXPECT_EQ(writeFlush(pwrite), 0);
      EXPECT_EQ(writeFlush(pwrite), 0);
      writeClose(pwrite);
      writeDestroy(pwrite);
    });
    EXPECT_EQ(_content(dirCase.file("out.del")), _joined(vRows, vRows.size()));
  }
}

TEST_F(Zor3writeTest, BufferCapacityComesFromTheConfigurationAndFileMaxSize)
{
  std::filesystem::create_directories(dir.file("cfg"));
  // A configuration under the directory that TOPZAV points to, setting a 4096-byte buffer.
  std::ofstream(dir.file("cfg/db2zav.cfg")) << "bufsize=4096\n";
  // Saves TOPZAV so the test can put back the caller's environment at the end.
  const char *pcOld = std::getenv("TOPZAV");
  std::string strOld = pcOld != nullptr ? pcOld : "";
  struct Case {
    bool boTopzav;
    int32_t ilGiven;
    int32_t iFileMax;   /* bytes, -1 none */
    // Expected results: no TOPZAV gives the built-in default; TOPZAV gives 4096; an explicit 1000
    // wins over the configuration; FILEMAXSIZE 1024 lowers the 4096 to 1024; FILEMAXSIZE 10000
    // leaves 4096.
    int32_t ilExpected;
  } aCases[] = {
      {false, 0, -1, ZORWRITE_DEFAULT_BUFSIZE},
      {true, 0, -1, 4096},
      {true, 1000, -1, 1000},
      {true, 0, 1024, 1024},
      {true, 0, 10000, 4096},
  };
  for (const Case &c : aCases) {
    // Set before writeCreate; no writeOpen is called here, so the capacity is settled at creation.
    if (c.boTopzav) setenv("TOPZAV", dir.path.c_str(), 1);
    else unsetenv("TOPZAV");
    Select select;
    if (c.iFileMax >= 0) select.size(TOKEN_FILEMAXSIZE, 0, c.iFileMax);
    Output out(dir.file("out.del"));
    for (uint32_t ulKind : gaulKinds) {
      zorwrite *pwrite = writeCreate(ulKind, -1, out.pout, c.ilGiven, nullptr, select.ptask);
      // The synchronous writer holds its current buffer directly; the threaded one keeps them in a
      // free chain, and the top buffer is read here.
      zorwriteBuff *pbuff = ulKind == ZORWRITE_SYNC ? pwrite->pbuffCurrent
                                                    : static_cast<zorwriteBuff *>(pwrite->pchaineFree->pitemTop);
      EXPECT_EQ(pbuff->ilCapacity, c.ilExpected) << c.boTopzav << " " << c.ilGiven << " " << c.iFileMax;
      // A writer is marked limited exactly when FILEMAXSIZE is given in these cases.
      EXPECT_EQ(pwrite->iLimited, c.iFileMax >= 0 ? 1 : 0);
      writeDestroy(pwrite);
    }
  }
  if (pcOld != nullptr) setenv("TOPZAV", strOld.c_str(), 1);
  else unsetenv("TOPZAV");
}

/* ------------------------------------------------------------- LOB files */

/* Writes each LOB through the LOB writer in pieces of iPiece bytes and
** returns, per LOB, the file name and the offset it was declared at. */
std::vector<std::pair<std::string, int64_t>> _writeLobs(zorwrite *pwrite, const std::vector<std::string> &vLobs, size_t ulPiece,
                                                        int *piRc = nullptr)
{
  // Pairs of file name and offset, one per LOB that was declared successfully.
  std::vector<std::pair<std::string, int64_t>> v;
  for (const std::string &strLob : vLobs) {
    // Each LOB's size is declared before its bytes. The first nonzero result stops the loop, and
    // piRc then holds that code (0 if every declaration succeeded).
    int iRc = writeDeclareWrite(pwrite, static_cast<int64_t>(strLob.size()));
    if (piRc != nullptr) *piRc = iRc;
    if (iRc != 0) break;
    // The name and the file's byte count are read after the declaration and before any byte of
    // this LOB. That is the LOB's file and the offset it starts at.
    v.emplace_back(_charText(pwrite->pcharLobName), pwrite->llBytesInFile);
    for (size_t ul = 0; ul < strLob.size(); ul += ulPiece) {
      // The last piece is shorter when the LOB size is not a multiple of ulPiece. A zero-length
      // LOB gets no write at all.
      size_t ulLength = std::min(ulPiece, strLob.size() - ul);
      EXPECT_EQ(pwrite->procWrite(pwrite, strLob.data() + ul, static_cast<int32_t>(ulLength)), 0);
    }
  }
  return v;
}

TEST_F(Zor3writeTest, EachLobGetsItsOwnFileWithoutLocationSpecifiers)
{
  /* pieces larger than the buffer, a zero-length LOB between two others */
  std::vector<std::string> vLobs = {std::string(5000, 'a'), "", std::string(300, 'c'), std::string(70, 'd')};
  for (int32_t iPartition : {3, -1}) {
    SCOPED_TRACE(iPartition);
    zavtestTempDir dirCase;
    std::string strCwd = std::filesystem::current_path().string();
    // Without a LOB directory, files go into the current directory, so the test moves into its
    // temporary one and back.
    ASSERT_EQ(chdir(dirCase.path.c_str()), 0);   /* no LOB directory: the current one */
    Select select;
    select.lobFiles({"lob"});
    std::vector<std::string> vMessages;
    std::vector<std::pair<std::string, int64_t>> vPlaces;
    vMessages = zavtestMessages([&] {
      zorwrite *pwrite = writeCreate(ZORWRITE_LOB, iPartition, nullptr, 256, nullptr, select.ptask);
      // Given file names, the writer becomes a LOB-file writer with FILEMAXSIZE 0, so each LOB
      // goes into a file of its own.
      EXPECT_EQ(pwrite->ulType, ZORWRITE_LOB | ZORWRITE_LOBFILE);
      EXPECT_EQ(pwrite->llFileMaxSize, 0);
      vPlaces = _writeLobs(pwrite, vLobs, 700);
      EXPECT_EQ(writeFlush(pwrite), 0);
      EXPECT_EQ(writeClose(pwrite), 0);
      writeDestroy(pwrite);
    });
    ASSERT_EQ(chdir(strCwd.c_str()), 0);
    // A LOB-file writer issues no ZORU410I.
    EXPECT_TRUE(vMessages.empty());   /* a LOB-file writer issues no ZORU410I */
    // Partition 3 gives names like "lob_003.001"; with no partition (-1) they are "lob.001".
    std::string strPrefix = iPartition >= 0 ? "lob_003." : "lob.";
    ASSERT_EQ(vPlaces.size(), vLobs.size());
    std::map<std::string, std::string> files = _files(dirCase);
    EXPECT_EQ(files.size(), vLobs.size());
    for (size_t i = 0; i < vLobs.size(); i++) {
      // Room for any size_t in decimal.
      char ac[24];   /* any size_t in decimal */
      // %3.3zu pads to three digits: LOB 1 gives 001 and LOB 4 gives 004.
      std::snprintf(ac, sizeof ac, "%3.3zu", i + 1);
      EXPECT_EQ(vPlaces[i].first, strPrefix + ac);
      EXPECT_EQ(vPlaces[i].second, 0);
      // The empty LOB still has its own file, which reads back as "".
      EXPECT_EQ(files[strPrefix + ac], vLobs[i]) << i;
    }
  }
}

TEST_F(Zor3writeTest, LocationSpecifiersPutTheLobsOneAfterAnotherInOneFile)
{
  std::vector<std::string> vLobs = {std::string(5000, 'a'), "", "bb", std::string(300, 'c')};
  // LLS comes either from the task's TOKEN_LLS atom or from the ZORWRITE_LLS flag given to
  // writeCreate. Both must produce the same writer.
  for (bool boFromTask : {true, false}) {
    SCOPED_TRACE(boFromTask ? "LLS ON in the task" : "LLS asked by the caller");
    zavtestTempDir dirCase;
    Select select;
    select.lobFiles({"lob"}).lobDirs({{dirCase.path, {}}});
    if (boFromTask) select.integer(TOKEN_LLS, 1);
    zorwrite *pwrite = writeCreate(boFromTask ? ZORWRITE_LOB : (ZORWRITE_LOB | ZORWRITE_LLS), 3, nullptr, 1024, nullptr,
                                   select.ptask);
    // Both ways give the same type and the same built-in LLS FILEMAXSIZE.
    EXPECT_EQ(pwrite->ulType, ZORWRITE_LOB | ZORWRITE_LOBFILE | ZORWRITE_LLS);
    EXPECT_EQ(pwrite->llFileMaxSize, ZORWRITE_LLS_FILEMAXSIZE);
    std::vector<std::pair<std::string, int64_t>> vPlaces = _writeLobs(pwrite, vLobs, 512);
    EXPECT_EQ(writeFlush(pwrite), 0);
    writeClose(pwrite);
    writeDestroy(pwrite);
    // With a LOB directory, names carry its full path. Every LOB goes into the first file of
    // partition 3.
    std::string strFile = dirCase.path + "/lob_003.001";
    int64_t llOffset = 0;
    for (size_t i = 0; i < vLobs.size(); i++) {
      EXPECT_EQ(vPlaces[i].first, strFile);
      // Offsets add up: 0, 5000, 5000 (the empty LOB), then 5002.
      EXPECT_EQ(vPlaces[i].second, llOffset) << i;
      llOffset += static_cast<int64_t>(vLobs[i].size());
    }
    // Only one file is made, holding all four LOBs back to back.
    EXPECT_EQ(_files(dirCase).size(), 1u);
    EXPECT_EQ(_content(strFile), _joined(vLobs, vLobs.size()));
  }
}

TEST_F(Zor3writeTest, LobNamesCycleThroughNamesAndDirectoriesAndNeverOverwrite)
{
  zavtestTempDir dirA, dirB, dirOther;
  Select select;
  /* dirOther serves only partition 1; "lob" given twice counts once */
  select.lobFiles({"lob", "blob", "lob"}).lobDirs({{dirA.path, {3}}, {dirOther.path, {1}}, {dirB.path, {}}});
  zorwrite *pwrite = writeCreate(ZORWRITE_LOB, 3, nullptr, 64, nullptr, select.ptask);
  EXPECT_EQ(pwrite->iLobDirCount, 2);
  EXPECT_EQ(pwrite->iLobFileCount, 2);
  // Shortens the cycle, so nine LOBs go through every name in every directory and wrap around.
  pwrite->iFilesPerName = 2;   /* two files per name instead of 999 */
  std::vector<std::string> vLobs;
  for (int i = 0; i < 9; i++) vLobs.push_back("lob number " + std::to_string(i));
  int iRc = 0;
  std::vector<std::pair<std::string, int64_t>> vPlaces;
  std::vector<std::string> vMessages = zavtestMessages([&] { vPlaces = _writeLobs(pwrite, vLobs, 100, &iRc); });
  // The order is: the files of each name in turn within a directory, then the next directory. For
  // example, dirA/lob_003.001 and .002, dirA/blob_003.001 and .002, then the same four in dirB.
  std::vector<std::string> vExpected = {
      dirA.path + "/lob_003.001",  dirA.path + "/lob_003.002",  dirA.path + "/blob_003.001", dirA.path + "/blob_003.002",
      dirB.path + "/lob_003.001",  dirB.path + "/lob_003.002",  dirB.path + "/blob_003.001", dirB.path + "/blob_003.002",
  };
  ASSERT_EQ(vPlaces.size(), vExpected.size());
  for (size_t i = 0; i < vExpected.size(); i++) EXPECT_EQ(vPlaces[i].first, vExpected[i]);
  /* the ninth LOB would reuse the first name: refused, reported */
  EXPECT_EQ(iRc, TOOLS_RC_IO | EEXIST);
  ASSERT_EQ(vMessages.size(), 2u);
  // rfind at position 0 checks only the start of the message, because its end depends on the
  // failure text.
  EXPECT_EQ(vMessages[0].rfind("ZORU347E IO FAILURE ON FILE " + dirA.path + "/lob_003.001 (", 0), 0u) << vMessages[0];
  EXPECT_EQ(vMessages[1], "ZORU455E LOB FILE " + dirA.path + "/lob_003.001 OF TABLE ZAV.T1 NOT WRITTEN WHOLE: " +
                              strerror(EEXIST) + "\n");
  // Close and destroy run after the refusal, and the eight LOBs must still read back whole.
  writeClose(pwrite);
  writeDestroy(pwrite);
  for (size_t i = 0; i < vExpected.size(); i++) EXPECT_EQ(_content(vExpected[i]), vLobs[i]) << i;
  // dirOther serves only partition 1, so a partition-3 writer never writes there.
  EXPECT_TRUE(_files(dirOther).empty());
}

/* -------------------------------------------------------------- failures */

TEST_F(Zor3writeTest, FullDiskIsReportedAndNeverTakenForSuccess)
{
  // /dev/full opens and accepts writes that then fail with ENOSPC; the test is skipped where it is
  // not writable.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not writable here";
  std::vector<std::string> vRows = _rows(200, 50);
  for (uint32_t ulKind : gaulKinds) {
    SCOPED_TRACE(ulKind);
    Select select;
    Output out("/dev/full");
    // A 128-byte buffer fills long before the 200 rows end, so writes reach the device during the
    // rows.
    RunResult run = _run(ulKind, select, out.pout, 128, vRows);
    // The I/O flag combined with the errno; the same code has to come back from every step that
    // sees the failure.
    const int iFull = TOOLS_RC_IO | ENOSPC;
    EXPECT_EQ(run.iRcOpen, 0);
    EXPECT_EQ(run.iRcFlush, iFull);
    EXPECT_EQ(run.iRcClose, iFull);
    /* once a write failed, every later write answers with the failure */
    size_t ulFirst = 0;
    while (ulFirst < run.viRc.size() && run.viRc[ulFirst] == 0) ulFirst++;
    if (ulKind == ZORWRITE_SYNC) {
      EXPECT_LT(ulFirst, run.viRc.size());
    }
    // After the first failure, every later write returns the same code.
    for (size_t i = ulFirst; i < run.viRc.size(); i++) EXPECT_EQ(run.viRc[i], iFull) << i;
    // The failure is reported once, and a failed file gets no ZORU410I.
    ASSERT_EQ(run.vMessages.size(), 1u);   /* one ZORU347E, no ZORU410I */
    EXPECT_EQ(run.vMessages[0], std::string("ZORU347E IO FAILURE ON FILE /dev/full (") + strerror(ENOSPC) + ")\n");
  }
  /* a LOB that cannot be written */
  zavtestTempDir dirCase;
  Select selectLob;
  selectLob.lobFiles({"full"}).lobDirs({{dirCase.path, {}}});
  zorwrite *pwrite = writeCreate(ZORWRITE_LOB, -1, nullptr, 16, nullptr, selectLob.ptask);
  std::vector<std::string> vMessages = zavtestMessages([&] {
    // A 100-byte LOB is declared, opening full.001 in the LOB directory.
    ASSERT_EQ(writeDeclareWrite(pwrite, 100), 0);
    // Replaces the LOB file's descriptor with /dev/full, so the LOB's bytes fail with ENOSPC.
    close(pwrite->iFd);
    pwrite->iFd = open("/dev/full", O_WRONLY);
    std::string strLob(100, 'z');
    EXPECT_EQ(pwrite->procWrite(pwrite, strLob.data(), 100), TOOLS_RC_IO | ENOSPC);
    // The next declaration and the flush return the first failure, not a new one.
    EXPECT_EQ(writeDeclareWrite(pwrite, 10), TOOLS_RC_IO | ENOSPC);
    EXPECT_EQ(writeFlush(pwrite), TOOLS_RC_IO | ENOSPC);
    writeClose(pwrite);
    writeDestroy(pwrite);
  });
  /* the first failure only: the system's (ZORU347E), then the LOB file's with the table (ZORU455E) */
  ASSERT_EQ(vMessages.size(), 2u);
  EXPECT_EQ(vMessages[0].rfind("ZORU347E IO FAILURE ON FILE " + dirCase.path + "/full.001 (", 0), 0u) << vMessages[0];
  EXPECT_EQ(vMessages[1], "ZORU455E LOB FILE " + dirCase.path + "/full.001 OF TABLE ZAV.T1 NOT WRITTEN WHOLE: " +
                              strerror(ENOSPC) + "\n");
}

TEST_F(Zor3writeTest, OpenFailuresAreReportedWithTheirCode)
{
  // The parent directories do not exist, so the open fails with ENOENT.
  std::string strMissing = dir.file("no/such/dir/out.del");
  for (uint32_t ulKind : gaulKinds) {
    SCOPED_TRACE(ulKind);
    Select select;
    Output out(strMissing);
    int iRcOpen = -1, iRcWrite = -1;
    std::vector<std::string> vMessages = zavtestMessages([&] {
      zorwrite *pwrite = writeCreate(ulKind, -1, out.pout, 0, nullptr, select.ptask);
      iRcOpen = writeOpen(pwrite);
      // A failed open starts no writing thread, even for the threaded kind.
      EXPECT_EQ(pwrite->boThread, 0);
      // A write after a failed open answers with the open's code.
      iRcWrite = pwrite->procWrite(pwrite, "row\n", 4);
      // Destroyed without a close, which a writer whose open failed must allow.
      writeDestroy(pwrite);
    });
    EXPECT_EQ(iRcOpen, TOOLS_RC_IO | ENOENT);
    EXPECT_EQ(iRcWrite, TOOLS_RC_IO | ENOENT);
    // Exactly one ZORU347E naming the path and the system's text, and no ZORU410I.
    EXPECT_EQ(vMessages, std::vector<std::string>{"ZORU347E IO FAILURE ON FILE " + strMissing + " (" + strerror(ENOENT) + ")\n"});
  }
}

TEST_F(Zor3writeTest, FailedOpenInsideTheWritingThreadReachesTheOwner)
{
  /* the second file of the rotation cannot be created: a directory has its name */
  ASSERT_EQ(mkdir(dir.file("out.001").c_str(), 0755), 0);
  // 300 rows of up to 40 bytes are far more than 500 bytes, so the rotation reaches out.001.
  std::vector<std::string> vRows = _rows(300, 40);
  for (uint32_t ulKind : gaulKinds) {
    SCOPED_TRACE(ulKind);
    Select select;
    select.size(TOKEN_FILEMAXSIZE, 0, 500);
    Output out(dir.file("out.del"));
    RunResult run = _run(ulKind, select, out.pout, 0, vRows);
    // A directory named out.001 makes creating that file fail with EISDIR.
    const int iIsDir = TOOLS_RC_IO | EISDIR;
    EXPECT_EQ(run.iRcFlush, iIsDir);
    EXPECT_EQ(run.iRcClose, iIsDir);
    // By the last row the failure has reached the caller, even when the threaded writer met it on
    // its own thread.
    EXPECT_EQ(run.viRc.back(), iIsDir);
    /* the failure and the first file's ZORU410I: the synchronous writer reports the file as it
       closes it, before the failure; the threaded one when it is closed itself, after it */
    ASSERT_EQ(run.vMessages.size(), 2u);
    // The failure names the file that could not be created.
    std::string strFailure = "ZORU347E IO FAILURE ON FILE " + dir.file("out.001") + " (" + strerror(EISDIR) + ")\n";
    // The synchronous writer reports the first file as it closes it and then the failure. The
    // threaded writer reports the failure first and the first file only at its own close.
    EXPECT_EQ(run.vMessages[ulKind == ZORWRITE_SYNC ? 1 : 0], strFailure);
    /* the rows that fill the first file */
    size_t ulFirst = 0;
    // Counts the rows that fit in 500 bytes, the same rule _expectedFiles uses for the first file.
    for (size_t ulBytes = 0; ulFirst < vRows.size() && ulBytes + vRows[ulFirst].size() <= 500; ulFirst++)
      ulBytes += vRows[ulFirst].size();
    EXPECT_EQ(run.vMessages[ulKind == ZORWRITE_SYNC ? 0 : 1],
              "ZORU410I ZAV UTILITY HAS UNLOADED " + std::to_string(ulFirst) + " ROWS ON  HOST FOR ZAV.T1 IN " +
                  dir.file("out.del") + ".\n");
    /* the first file is whole */
    EXPECT_EQ(_content(dir.file("out.del")), _expectedFiles(vRows, 500)[0]);
  }
}

TEST_F(Zor3writeTest, DestroyWithoutCloseJoinsTheThreadAndWritesWhatWasHandedOver)
{
  Select select;
  Output out(dir.file("out.del"));
  std::vector<std::string> vRows = _rows(100, 30);
  zavtestMessages([&] {
    // A 64-byte buffer, so many buffers pass to the thread before the flush.
    zorwrite *pwrite = writeCreate(ZORWRITE_ASYNC, -1, out.pout, 64, nullptr, select.ptask);
    ASSERT_EQ(writeOpen(pwrite), 0);
    // The threaded writer runs a thread from open on.
    EXPECT_EQ(pwrite->boThread, 1);
    for (const std::string &str : vRows) pwrite->procWrite(pwrite, str.data(), static_cast<int32_t>(str.size()));
    EXPECT_EQ(writeFlush(pwrite), 0);
    // Destroyed without writeClose. The file must still hold every row, so destroy has to wait for
    // the thread to finish what was handed to it.
    writeDestroy(pwrite);
  });
  EXPECT_EQ(_content(dir.file("out.del")), _joined(vRows, vRows.size()));
}

/* A file that grows past a megabyte has its blocks reserved ahead of the
   writes; whichever way the file ends (closed at the end, rotated at
   FILEMAXSIZE, appended to, the writer destroyed without a close), it keeps
   its bytes and no block past its end. */
TEST_F(Zor3writeTest, LargeFilesKeepTheirBytesAndNoSpacePastTheirEnd)
{
  struct Case {
    const char *pcName;
    uint32_t ulKind;
    // 3 MB is within int32_t, so the Select's size atom can take it.
    int64_t llFileMax;       /* FILEMAXSIZE in bytes, -1: none */
    size_t ulPrevious;       /* bytes in the file before an append, 0: replace */
    // Exercises the case where destroy alone has to end the file.
    bool boClose;            /* false: destroyed without writeClose */
    bool boBlocks;           /* the rows as blocks of 1000 */
  } aCases[] = {
      {"synchronous, rows one by one", ZORWRITE_SYNC, -1, 0, true, false},
      {"threaded, blocks", ZORWRITE_ASYNC, -1, 0, true, true},
      {"threaded, rotated at 3 MB", ZORWRITE_ASYNC, 3 * 1024 * 1024, 0, true, false},
      {"synchronous, appended to 1.5 MB", ZORWRITE_SYNC, -1, 1536 * 1024, true, true},
      {"threaded, destroyed without a close", ZORWRITE_ASYNC, -1, 0, false, true},
  };
  // About 7.5 MB. 60000 is a multiple of 1000, so every block holds exactly 1000 rows.
  std::vector<std::string> vRows = _rows(60000, 250);   /* about 7.5 MB */
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.pcName);
    zavtestTempDir dirCase;
    std::string strPrevious(c.ulPrevious, 'p');
    // Binary mode, so the 1.5 MB prefix is written exactly as given.
    if (c.ulPrevious > 0) std::ofstream(dirCase.file("out.del"), std::ios::binary) << strPrevious;
    Select select;
    if (c.llFileMax > 0) select.size(TOKEN_FILEMAXSIZE, 0, static_cast<int32_t>(c.llFileMax));
    // Append mode keeps the prefix; replace mode truncates.
    Output out(dirCase.file("out.del"), (c.ulPrevious > 0 ? UDB_MODE_APPEND : UDB_MODE_REPLACE) | UDB_MODE_CURRENT);
    zavtestMessages([&] {
      zorwrite *pwrite = writeCreate(c.ulKind, -1, out.pout, 0, nullptr, select.ptask);
      ASSERT_EQ(writeOpen(pwrite), 0);
      for (size_t i = 0; i < vRows.size(); i += c.boBlocks ? 1000 : 1) {
        if (c.boBlocks) {
          std::string strBlock;
          for (size_t k = i; k < i + 1000; k++) strBlock += vRows[k];
          ASSERT_EQ(writeBlock(pwrite, strBlock.data(), static_cast<int64_t>(strBlock.size()), 1000), 0);
        } else {
          ASSERT_EQ(pwrite->procWrite(pwrite, vRows[i].data(), static_cast<int32_t>(vRows[i].size())), 0);
        }
      }
      if (c.boClose) {
        EXPECT_EQ(writeFlush(pwrite), 0);
        EXPECT_EQ(writeClose(pwrite), 0);
      }
      writeDestroy(pwrite);
    });
    std::vector<std::string> vExpected = _expectedFiles(vRows, c.llFileMax);
    // An appended file keeps its earlier bytes ahead of the new rows.
    vExpected[0] = strPrevious + vExpected[0];
    std::map<std::string, std::string> files = _files(dirCase);
    ASSERT_EQ(files.size(), vExpected.size());
    for (size_t i = 0; i < vExpected.size(); i++) {
      std::string strName = _rotated(static_cast<int>(i));
      SCOPED_TRACE(strName);
      // Compared with == so that a failure prints only the two sizes, not megabytes of content.
      EXPECT_TRUE(files[strName] == vExpected[i]) << files[strName].size() << " bytes, " << vExpected[i].size() << " expected";
      struct stat st;
      ASSERT_EQ(stat(dirCase.file(strName.c_str()).c_str(), &st), 0);
      /* the data's blocks and at most a few of the file system's own */
      EXPECT_LE(static_cast<int64_t>(st.st_blocks) * 512, (st.st_size + 4095) / 4096 * 4096 + 64 * 1024);
    }
  }
  /* an empty file that a stopped run left with space reserved: replacing it gives the space back */
  std::string strLeft = dir.file("left.del");
  int iFd = open(strLeft.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(iFd, 0);
  // FALLOC_FL_KEEP_SIZE reserves 4 MiB while the size stays 0, as a stopped run could leave the
  // file.
  bool boReserved = fallocate(iFd, FALLOC_FL_KEEP_SIZE, 0, 4 * 1024 * 1024) == 0;
  close(iFd);
  // Where the file system cannot reserve space, there is nothing to give back.
  if (!boReserved) return;   /* a file system that reserves nothing */
  Select select;
  Output out(strLeft);
  std::vector<std::string> vFew = _rows(10, 20);
  // An ordinary replacing run of ten short rows over the file with reserved space.
  _run(ZORWRITE_SYNC, select, out.pout, 0, vFew);
  EXPECT_EQ(_content(strLeft), _joined(vFew, vFew.size()));
  struct stat st;
  ASSERT_EQ(stat(strLeft.c_str(), &st), 0);
  // A file of a few hundred bytes may keep at most 64 KiB of blocks, so the reserved 4 MiB has to
  // be gone.
  EXPECT_LE(static_cast<int64_t>(st.st_blocks) * 512, 64 * 1024);
}

}  // namespace
