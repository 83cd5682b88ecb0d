/*
** childkill_test.cpp
**   The whole program, as a subprocess, on the sample's DOCS (long fields
**   and LOBs, into LOB files) while one process below a reader is killed
**   outright: the long-field child, the LOB child, the record reader
**   that asks them, the reader above it, the writer, or the SELECT child
**   above them (its readers and writers go with it, the reader holding its
**   table's quiesce).  The
**   record reader is held (SIGSTOP) while the victim is killed, then goes
**   on.  The run must end (no writer left waiting for a producer that is
**   gone), fail with ZORU368E naming the signal, never say success, and
**   leave no process, no SysV object and no quiesce.
**   One sample instance serves every case.
*/
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/driver/stoprun.h"
#include "tests/run/procinst.h"
#include "tests/zavproc.h"
#include "tests/zavtest.h"

namespace {

class ChildKill : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gstrDir = zavprocBuildSample("/tmp/childkill_testXXXXXX", false); }
  static void TearDownTestSuite()
  {
    std::error_code ec;
    if (!gstrDir.empty()) std::filesystem::remove_all(gstrDir, ec);
  }
  void SetUp() override { ASSERT_FALSE(gstrDir.empty()) << "the sample instance was not built"; }

  static std::string gstrDir;
};

std::string ChildKill::gstrDir;

/* Quiesce registrations of the sample's database store (partition 0); -1 when it cannot be read. */
int _quiesceRows(const std::string &strDir)
{
  return stoprun::QuiesceRowsOf(strDir + "/sample/data/zavinst/NODE0000/SQL00001/main.db");
}

TEST_F(ChildKill, ADeadLongDataChildOrRecordReaderFailsTheRunAndLeavesNothing)
{
  const struct {
    const char *pcVictim;
    int iChild;   /* the record reader's child killed (0 long-field, 1 LOB), -1: the record reader itself,
                     -2: the SELECT child, -3: the reader, -4: the writer */
  } aCases[] = {{"long-field child", 0}, {"LOB child", 1}, {"record reader", -1},
                {"SELECT child", -2},     {"reader", -3},    {"writer", -4}};
  const std::string strRun = gstrDir + "/run";
  std::filesystem::create_directories(strRun);
  std::ofstream(strRun + "/docs.ctl") << "GLOBAL CONNECT TO SAMPLE LOCK YES QUIESCE YES ;\n"
                                         "UNLOAD TABLESPACE DMSDATA\n  SELECT * FROM ZAVTEST.DOCS ;\n"
                                         "  OUTPUT(\"docs.del\")\n  LOBFILE(\"docs_lob\")\n  FORMAT DEL\n;\n";
  /* State letter of a process (R, S, T, Z...), 0 when it is gone. */
  auto state = [](pid_t p) {
    std::string str = procinst::ProcText("/proc/" + std::to_string(p) + "/stat");
    size_t ul = str.rfind(')');
    return ul != std::string::npos && ul + 2 < str.size() ? str[ul + 2] : '\0';
  };
  /* The victim is stopped before it is killed: a child that has already
     been told to stop may end on its own between the look and the kill,
     and the run then rightly succeeds.  A victim seen ending is let go and
     the run started again. */
  auto stopped = [&state](pid_t p) {
    kill(p, SIGSTOP);
    for (int i = 0; i < 200; i++) {
      char c = state(p);
      if (c == 'T' || c == 't') return true;
      if (c == '\0' || c == 'Z' || c == 'X') return false;
      usleep(5000);
    }
    return false;
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.pcVictim);
    zavprocSpec spec;
    spec.vArgv = {ZAV_BINARY_DIR "/driver/db2zav", "-f", "docs.ctl"};
    spec.mEnv = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C"}, {"TOPZAV", gstrDir + "/sample/topzav"},
                 {"ZAVDB2_INSTHOME", gstrDir + "/sample/home"}, {"DB2INSTANCE", "zavinst"},
                 {"ASAN_OPTIONS", "detect_leaks=0"}};
    spec.strCwd = strRun;
    spec.strOutFile = strRun + "/sysprint";
    spec.boNewGroup = true;
    /* main -> SELECT child -> reader -> record reader -> long-field and LOB children */
    pid_t pid = -1, pidRecord = -1, pidSelectOfRecord = -1, pidReaderOfRecord = -1, pidWriter = -1, pidVictim = -1;
    std::vector<pid_t> vLong;
    std::set<pid_t> setTree;
    procinst::SysvObjects objects;
    auto tpEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    /* the run lasts some 50 ms: on a busy machine it may end before its
       record reader is seen, or its victim may be ending, and is then
       started again */
    for (int iTry = 0; pidVictim < 0 && iTry < 20 && std::chrono::steady_clock::now() < tpEnd; iTry++) {
      if (pidRecord > 0) {
        /* the last try came too late: let it end */
        kill(-pid, SIGCONT);
        zavprocWaitOrKill(pid, 60000, nullptr);
        pidRecord = pidSelectOfRecord = pidReaderOfRecord = pidWriter = -1;
        vLong.clear();
      }
      pid = zavprocSpawn(spec);
      ASSERT_GT(pid, 0);
      while (pidRecord < 0 && std::chrono::steady_clock::now() < tpEnd && waitpid(pid, nullptr, WNOHANG) == 0) {
        /* the children of each process of the chain only: a scan of every
           process of a busy machine is too slow for the record reader's life */
        auto children = [](pid_t p) {
          std::vector<pid_t> v;
          std::istringstream is(
              procinst::ProcText("/proc/" + std::to_string(p) + "/task/" + std::to_string(p) + "/children"));
          for (pid_t pc; is >> pc;) v.push_back(pc);
          return v;
        };
        for (pid_t pidSelect : children(pid))
          for (pid_t pidReader : children(pidSelect))
            for (pid_t pidRr : children(pidReader)) {
              std::vector<pid_t> v = children(pidRr);
              if (v.size() != 2) continue;
              kill(pidRr, SIGSTOP);
              pidRecord = pidRr;
              pidSelectOfRecord = pidSelect;
              pidReaderOfRecord = pidReader;
              vLong = v;
              for (pid_t pidOther : children(pidSelect))
                if (pidOther != pidReader) pidWriter = pidOther;
            }
      }
      if (pidRecord < 0) continue;
      std::sort(vLong.begin(), vLong.end());   /* forked in order: long-field child first */
      pid_t pidWanted = c.iChild == -4   ? pidWriter
                        : c.iChild == -3 ? pidReaderOfRecord
                        : c.iChild == -2 ? pidSelectOfRecord
                        : c.iChild == -1 ? pidRecord
                                         : vLong[static_cast<size_t>(c.iChild)];
      if (pidWanted > 0 && stopped(pidWanted)) pidVictim = pidWanted;
    }
    ASSERT_GT(pidVictim, 0) << "no " << c.pcVictim << " seen alive below a record reader with its two children\n"
                            << zavtestReadText(spec.strOutFile);
    setTree = procinst::Tree(pid);
    objects = procinst::Objects(pid, setTree);
    usleep(50000);
    /* the reader holds its quiesce while its record reader is stopped */
    EXPECT_EQ(_quiesceRows(gstrDir), 1) << "the table is not quiesced during the read";
    kill(pidVictim, SIGKILL);
    usleep(300000);
    kill(pidRecord, SIGCONT);

    int iStatus = -1;
    bool boEnded = zavprocWaitOrKill(pid, 60000, &iStatus);
    std::string strOut = zavtestReadText(spec.strOutFile);
    ASSERT_TRUE(boEnded) << "the run still waits a minute after its process died\n" << strOut;
    ASSERT_TRUE(WIFEXITED(iStatus)) << strOut;
    EXPECT_NE(WEXITSTATUS(iStatus), 0) << strOut;
    EXPECT_NE(strOut.find("ZORU368E AN UNLOAD PROCESS FINISHED ABNORMALLY WITH SIGNAL 9"), std::string::npos) << strOut;
    EXPECT_EQ(strOut.find("ZORU412I"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("ZORU366I"), std::string::npos) << strOut;

    bool boGone = false;
    for (int i = 0; i < 2000 && !boGone; i++) {
      boGone = true;
      for (pid_t p : setTree)
        if (procinst::Alive(p)) boGone = false;
      if (!boGone) usleep(10000);
    }
    EXPECT_TRUE(boGone) << "a process of the run is left";
    procinst::SysvObjects left = procinst::Left(objects);
    EXPECT_TRUE(left.empty()) << left.setShm.size() << " segments, " << left.setSem.size() << " semaphore sets, "
                              << left.setMsg.size() << " queues left";
    EXPECT_EQ(_quiesceRows(gstrDir), 0) << "the table is left quiesced";
  }
}

}  // namespace
