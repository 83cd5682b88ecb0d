/*
** zordat.cpp
**   Threaded online reader (design note and contracts in zordat.h): the
**   access object and its read-absolute cache, the page sources, the
**   dispatcher and container reader threads, the consumer's read-next and
**   the stop protocol.  Container files are opened read-only with the real
**   and effective user ids exchanged (model/tools.h); because that exchange
**   is process-wide, the threads of this module open files one at a time.
*/
#include "storage/zordat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/obyte.h"
#include "common/ochaine.h"
#include "common/ochar.h"
#include "io/socket.h"
#include "model/tools.h"
#include "storage/ficcont.h"
#include "storage/ficdb2.h"
#include "storage/zorts.h"
#include "storage/zortsdesc.h"
#include "storage/zortsemp.h"

// Reads a table's pages in two ways: random page ranges through a per-container extent cache
// guarded by a mutex, and sequential reading through a page source whose threads read whole
// extents ahead. zordatCreate builds a parent access object with LF and LOB children.
// zordatOpenPSDat reads object page 0, and for DMS also the object-table record and an extent-map
// iterator. zordatLaunchPS then allocates the extent buffers and starts the reader threads and one
// dispatcher thread. Buffers move from the free list to the dispatcher, to a reader's queue, to
// the read list, to the consumer in zordatReadNextDat, and back to the free list (or to the held
// list while pages are lent). Every queue has a post counter beside it that posters raise and
// takers lower; the end code lives in the read list's pData, and the stop flag in the free list's
// pData.
#define OMSGS_TRACE_KEYWORD "$DAT"
#define OMSGS_DEBUG_KEYWORD nullptr
#include "common/omsgsmod.h"

/* Extent data starts this far into an extent buffer allocation. */
#define ZORDAT_BUFFER_HEAD ((sizeof(zordatBuffer) + 63) & ~static_cast<size_t>(63))

/* Serialises the identity exchange of toolsSizeFile / toolsOpenFile between threads. */
static pthread_mutex_t gmutexOpen = PTHREAD_MUTEX_INITIALIZER;

// Returns the start of the extent data, which lies past the buffer header rounded up to a multiple
// of 64 bytes. For example, a 40-byte zordatBuffer puts the data at offset 64, and a 72-byte one
// puts it at 128.
static unsigned char *_zordatData(zordatBuffer *pbuf)
{
  return reinterpret_cast<unsigned char *>(pbuf) + ZORDAT_BUFFER_HEAD;
}

// Builds the string from _charText and ilBU bytes, so the text need not be null-terminated. A null
// ochar or null data gives an empty string, which callers then use as an empty path or host.
static std::string _zordatText(const ochar *pchar)
{
  if (pchar == nullptr || pchar->pcData == nullptr) return std::string();
  return std::string(_charText(pchar), static_cast<size_t>(pchar->ilBU));
}

/* Waits on pcond for at most one second from now; the caller holds pmutex. */
static void _zordatTimedWait(pthread_cond_t *pcond, pthread_mutex_t *pmutex)
{
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // The deadline is absolute on the realtime clock, as pthread_cond_timedwait requires. The wait
  // ends after about one second even without a broadcast, so every caller re-checks its condition
  // in a loop.
  ts.tv_sec += 1;
  // The result is ignored, so a timeout and a wake-up are handled alike by the caller's loop.
  pthread_cond_timedwait(pcond, pmutex, &ts);
}

/* ------------------------------------------------------- file access */

/*
** Opens one container for reading: locally with the identities exchanged,
** remotely through the daemon of the partition's host.  Returns 0 with the
** descriptor (or connection) and the file size, or the failure code.  A
** local SMS table file that does not exist is an empty one: descriptor -1,
** size 0 (the table's extents never reached that container).
*/
static int _zordatOpen(const zordat *pzordat, const zordatCont *pcont, int *piFd, int64_t *pllSize,
                       int iRemoteCode)
{
  const ficcont *prec = pzordat->pficcont;
  // For a remote partition, the file's existence is checked with the partition's page size, and
  // only then is it opened. Both failures return the caller's iRemoteCode: the read-absolute cache
  // passes ZORDAT_RC_OPEN and the readers pass ZORDAT_RC_READ.
  if (prec->ilRemote) {
    char *pcError = nullptr;
    std::string strHost = _zordatText(prec->pcharHost);
    int64_t llBlocks = 0;
    omsgsTrace("Open Container remote |%s| on %s", pcont->pcFileName, strHost.c_str());
    if (iSOCKETexistFile(strHost.c_str(), pzordat->pcUser, pcont->pcFileName,
                         static_cast<uint32_t>(prec->ilPageSize), &llBlocks, &pcError) != 0) {
      omsgsTrace("Container %s not found on %s: %s", pcont->pcFileName, strHost.c_str(), pcError);
      return iRemoteCode;
    }
    // For a remote file, the size comes from the open call, and the returned value is a connection
    // handle that _zordatReadExtent and _zordatClose pass back to the socket functions.
    int iFd = iSOCKETopenFile(strHost.c_str(), pzordat->pcUser, pcont->pcFileName, pllSize, &pcError);
    if (iFd < 0) {
      omsgsTrace("Container %s not opened on %s: %s", pcont->pcFileName, strHost.c_str(), pcError);
      return iRemoteCode;
    }
    *piFd = iFd;
    return 0;
  }
  int iRc = 0;
  omsgsTrace("Open Container local |%s|", pcont->pcFileName);
  struct stat stFile;
  // Only ENOENT from stat marks an SMS file as absent and empty. Any other stat failure falls
  // through to the open, which then reports its own code.
  if (prec->ilType == FICCONT_TYPE_SMS && stat(pcont->pcFileName, &stFile) != 0 && errno == ENOENT) {
    /* a small table has no file in the containers that none of its extents reach */
    omsgsTrace("No file %s: no pages in this container", pcont->pcFileName);
    *piFd = -1;
    *pllSize = 0;
    return 0;
  }
  // The lock is held only around the open; the stat above and the fstat below run without it.
  pthread_mutex_lock(&gmutexOpen);
  int iFd = toolsOpenFile(pcont->pcFileName, &iRc, 1);
  pthread_mutex_unlock(&gmutexOpen);
  omsgsTrace("Open returned %i", iFd);
  // If the open fails without giving a code, ZORDAT_RC_READ is returned instead.
  if (iFd < 0) return iRc != 0 ? iRc : ZORDAT_RC_READ;
  struct stat st;
  int64_t llSize = -1;
  // st_size does not give a block device's size, so for a block device the size is found by
  // seeking to its end. If fstat or lseek fails, llSize stays negative and the descriptor is
  // closed.
  if (fstat(iFd, &st) == 0) llSize = S_ISBLK(st.st_mode) ? lseek(iFd, 0, SEEK_END) : st.st_size;
  if (llSize < 0) {
    close(iFd);
    return ZORDAT_RC_READ;
  }
  *piFd = iFd;
  *pllSize = llSize;
  return 0;
}

// Negative descriptors are ignored, such as the -1 of an absent SMS file or of a slot that was
// never opened. The partition's ilRemote flag chooses between a socket close and close(2); the
// socket error text is dropped.
static void _zordatClose(const zordat *pzordat, int iFd)
{
  if (iFd < 0) return;
  if (pzordat->pficcont->ilRemote) {
    char *pcError = nullptr;
    iSOCKETcloseFile(iFd, &pcError);
  } else {
    close(iFd);
  }
}

/*
** Reads up to ilWanted bytes at byte llPosition of the container's page
** area into pucTarget, bounded by the file size, whole pages only.
** Returns the pages read (0 when the position lies past the end), or -1
** when a read fails.
*/
static int32_t _zordatReadExtent(const zordat *pzordat, int iFd, int64_t llFileSize, int64_t llPosition,
                                 int32_t ilWanted, int32_t ilPageSize, unsigned char *pucTarget)
{
  // The bytes available are capped by the request and rounded down to whole pages. For example,
  // with file size 10000, position 4096, 8192 bytes wanted and 4096-byte pages: 5904 bytes remain,
  // the cap leaves 5904, and rounding leaves 4096, so one page is read. A trailing partial page is
  // never returned.
  int64_t llBytes = llFileSize - llPosition;
  if (llBytes > ilWanted) llBytes = ilWanted;
  llBytes -= llBytes % ilPageSize;
  if (llBytes <= 0) return 0;
  if (pzordat->pficcont->ilRemote) {
    int32_t ilPages = static_cast<int32_t>(llBytes / ilPageSize);
    for (int32_t i = 0; i < ilPages; i++) {
      char *pcError = nullptr;
      // Remote reads go one page at a time, by block number: the byte position divided by the page
      // size, plus the page index. If any page comes back short or fails, the whole extent returns
      // -1, even if earlier pages were already copied.
      int32_t ilBlock = static_cast<int32_t>(llPosition / ilPageSize) + i;
      if (iSOCKETreadFile(iFd, ilBlock, ilPageSize, pucTarget + static_cast<size_t>(i) * ilPageSize,
                          &pcError) != ilPageSize) {
        omsgsTrace("Remote read of block %d failed: %s", ilBlock, pcError);
        return -1;
      }
    }
    return ilPages;
  }
  int64_t llDone = 0;
  // pread may return fewer bytes than asked, so it runs in a loop. EINTR retries, and a return of
  // 0 (end of file) stops early. The result counts only the whole pages that arrived.
  while (llDone < llBytes) {
    ssize_t l = pread(iFd, pucTarget + llDone, static_cast<size_t>(llBytes - llDone), llPosition + llDone);
    if (l < 0 && errno == EINTR) continue;
    if (l < 0) {
      omsgsTrace("Read at %lld failed: %s", static_cast<long long>(llPosition + llDone), strerror(errno));
      return -1;
    }
    if (l == 0) break;
    llDone += l;
  }
  return static_cast<int32_t>(llDone / ilPageSize);
}

/* ------------------------------------------------------ access object */

char *zordatBuildContainerFilename(const char *pcPath, const char *pcExtension, int32_t ilFileId, int32_t ilType)
{
  if (pcPath == nullptr) return nullptr;
  // Only SMS objects have their own file in each container. For DMS, the container path itself is
  // copied, so the caller always owns and frees the result. A null path gives null.
  if (ilType != FICCONT_TYPE_SMS) return strdup(pcPath);
  if (pcExtension == nullptr) pcExtension = ZORDAT_EXT_DAT;
  // The 32 extra bytes cover the separator, the SQL prefix, the file id and the terminator. %.5d
  // pads the id with zeros to at least five digits, so id 7 gives path/SQL00007 followed by the
  // extension.
  size_t ulSize = strlen(pcPath) + strlen(pcExtension) + 32;
  char *pc = static_cast<char *>(malloc(ulSize));
  if (pc != nullptr) snprintf(pc, ulSize, "%s%cSQL%.5d%s", pcPath, '/', ilFileId, pcExtension);
  return pc;
}

/* One access object without children over the containers of prec. */
static zordat *_zordatNew(ficcont *prec, int32_t ilTbsId, int32_t ilObjId, const char *pcUser,
                          const char *pcExtension, int *piCode)
{
  // Rejects partition records whose layout cannot be read: no container list, fewer than one
  // container, pages under 512 bytes, empty extents, or a type other than SMS or DMS.
  if (prec == nullptr || prec->plistCont == nullptr || prec->ilContainers < 1 || prec->ilPageSize < 512 ||
      prec->ilExtentSize < 1 || (prec->ilType != FICCONT_TYPE_SMS && prec->ilType != FICCONT_TYPE_DMS)) {
    *piCode = ORC_INVALID;
    return nullptr;
  }
  zordat *pzordat = static_cast<zordat *>(calloc(1, sizeof(zordat)));
  if (pzordat == nullptr) {
    *piCode = ZORDAT_RC_NOMEM;
    return nullptr;
  }
  pthread_mutex_init(&pzordat->mutexCache, nullptr);
  pzordat->ilType = prec->ilType;
  pzordat->ilObjId = ilObjId;
  pzordat->ilTbsId = ilTbsId;
  pzordat->pficcont = prec;
  // A null user is stored as an empty string, so the socket calls always receive a string.
  pzordat->pcUser = strdup(pcUser != nullptr ? pcUser : "");
  // calloc leaves each slot's boOpen, pucExtent, pcFileName and llOffset at zero. The loop below
  // sets only the fields that must not be zero.
  pzordat->pconts = static_cast<zordatCont *>(calloc(static_cast<size_t>(prec->ilContainers), sizeof(zordatCont)));
  if (pzordat->pcUser == nullptr || pzordat->pconts == nullptr) {
    // ilContainers is still zero here, so zordatDestroy skips its per-slot loop and frees only
    // what exists.
    zordatDestroy(pzordat);
    *piCode = ZORDAT_RC_NOMEM;
    return nullptr;
  }
  // ilContainers is set only after the slot array exists. Later failures can then destroy every
  // slot, because calloc left the unfilled ones with null names and buffers and boOpen 0.
  pzordat->ilContainers = prec->ilContainers;
  for (int32_t i = 0; i < prec->ilContainers; i++) {
    zordatCont *pcont = &pzordat->pconts[i];
    pcont->iFd = -1;
    pcont->ilIndex = i;
    // -1 marks an empty cache, since extent numbers start at 0.
    pcont->ilCachedExtent = -1;
    pcont->pcont = ficcontGetCont(prec, i);
    if (pcont->pcont == nullptr) {
      zordatDestroy(pzordat);
      *piCode = ORC_INVALID;
      return nullptr;
    }
    std::string strPath = _zordatText(pcont->pcont->pcharPath);
    pcont->pcFileName = zordatBuildContainerFilename(strPath.c_str(), pcExtension, ilObjId, prec->ilType);
    if (pcont->pcFileName == nullptr) {
      zordatDestroy(pzordat);
      *piCode = ZORDAT_RC_NOMEM;
      return nullptr;
    }
    // A DMS container begins with header pages, so page data starts at the page size times the
    // header page count. For example, 4096-byte pages and 2 header pages give an offset of 8192.
    // SMS files keep offset 0.
    if (prec->ilType == FICCONT_TYPE_DMS)
      pcont->llOffset = static_cast<int64_t>(prec->ilPageSize) * pcont->pcont->ilHeaderPages;
  }
  *piCode = 0;
  return pzordat;
}

zordat *zordatCreate(ficcont *pficcont, ficcont *pficcontLong, int32_t ilTbsId, int32_t ilObjId,
                     const char *pcUser, void *pReserved, int *piCode)
{
  (void)pReserved;
  // piCode may be null; results then go to a local variable.
  int iDummy;
  if (piCode == nullptr) piCode = &iDummy;
  zordat *pzordat = _zordatNew(pficcont, ilTbsId, ilObjId, pcUser, ZORDAT_EXT_DAT, piCode);
  if (pzordat == nullptr) return nullptr;
  int iCode = 0;
  // For SMS, the LF and LOB children share the table's partition record and file id and differ
  // only in file extension, so each one names its own file in every container.
  if (pzordat->ilType == FICCONT_TYPE_SMS) {
    pzordat->pzordatLF = _zordatNew(pficcont, ilTbsId, ilObjId, pcUser, ZORDAT_EXT_LF, &iCode);
    if (iCode == 0) pzordat->pzordatLOB = _zordatNew(pficcont, ilTbsId, ilObjId, pcUser, ZORDAT_EXT_LB, &iCode);
  } else {
    /* the ids of the long objects come from the object-table record when the data source opens */
    ficcont *plong = pficcontLong != nullptr ? pficcontLong : pficcont;
    // For DMS, if there is no separate long-data record, the children reuse the table's record and
    // table space. The object ids given here are replaced from the object-table record in
    // zordatOpenPSDat.
    int32_t ilLongTbs = pficcontLong != nullptr ? pficcontLong->sTbsId : ilTbsId;
    // For DMS the extension is null; zordatBuildContainerFilename ignores it for any type other
    // than SMS.
    pzordat->pzordatLF = _zordatNew(plong, ilLongTbs, ilObjId, pcUser, nullptr, &iCode);
    if (iCode == 0) pzordat->pzordatLOB = _zordatNew(plong, ilLongTbs, ilObjId, pcUser, nullptr, &iCode);
  }
  // A failed child destroys the parent, and with it any child already built, because zordatDestroy
  // recurses into both.
  if (iCode != 0) {
    zordatDestroy(pzordat);
    *piCode = iCode;
    return nullptr;
  }
  // Both kinds of long data count as present until zordatOpenPSDat finds an id of 0 in the
  // object-table record.
  pzordat->ilFlags = ZORDAT_FLAG_LF | ZORDAT_FLAG_LOB;
  omsgsTrace("Access object: type %d, table space %d, object %d, %d containers", pzordat->ilType, ilTbsId,
             ilObjId, pzordat->ilContainers);
  *piCode = 0;
  return pzordat;
}

int32_t zordatDetermineType(zordat *pzordat)
{
  return pzordat != nullptr ? pzordat->ilType : 0;
}

// The extent number is relative to the object. ficcontLogical2Physical turns it into a container
// index and the extent's index inside that container, keyed by the object id.
int zordatLogical2Physical(zordat *pzordat, int32_t ilExtent, int32_t *pilCont, int32_t *pilExtentInCont)
{
  if (pzordat == nullptr) return ORC_INVALID;
  return ficcontLogical2Physical(pzordat->pficcont, pzordat->ilObjId, ilExtent, pilCont, pilExtentInCont);
}

/* Closes the cache descriptors of one access object; the caller holds its cache lock. */
static void _zordatCloseCache(zordat *pzordat)
{
  // Resets each slot to unopened with no cached extent, but keeps pucExtent allocated for reuse;
  // only zordatDestroy frees it.
  for (int32_t i = 0; i < pzordat->ilContainers; i++) {
    zordatCont *pcont = &pzordat->pconts[i];
    if (pcont->boOpen) _zordatClose(pzordat, pcont->iFd);
    pcont->boOpen = 0;
    pcont->iFd = -1;
    pcont->ilCachedExtent = -1;
  }
}

// Recurses into the children and takes each object's own cache lock in turn, never two at once.
static void _zordatCloseAll(zordat *pzordat)
{
  if (pzordat == nullptr) return;
  pthread_mutex_lock(&pzordat->mutexCache);
  _zordatCloseCache(pzordat);
  pthread_mutex_unlock(&pzordat->mutexCache);
  _zordatCloseAll(pzordat->pzordatLF);
  _zordatCloseAll(pzordat->pzordatLOB);
}

void zordatCloseFiles(zorts *pzorts)
{
  // Only descriptors are closed. A later read-absolute finds boOpen cleared and opens the
  // container again.
  if (pzorts != nullptr) _zordatCloseAll(pzorts->pzordat);
}

// Children are destroyed first. The cache is closed here without taking its lock, so no other
// thread may still be using the object.
void zordatDestroy(zordat *pzordat)
{
  if (pzordat == nullptr) return;
  zordatDestroy(pzordat->pzordatLF);
  zordatDestroy(pzordat->pzordatLOB);
  if (pzordat->pconts != nullptr) {
    _zordatCloseCache(pzordat);
    for (int32_t i = 0; i < pzordat->ilContainers; i++) {
      free(pzordat->pconts[i].pcFileName);
      free(pzordat->pconts[i].pucExtent);
    }
  }
  free(pzordat->pconts);
  free(pzordat->pcUser);
  pthread_mutex_destroy(&pzordat->mutexCache);
  free(pzordat);
}

/* ----------------------------------------------------- read-absolute */

/* Brings extent ilExtentInCont of the container into its cache; the caller holds the cache lock. */
static int _zordatCacheExtent(zordat *pzordat, zordatCont *pcont, int32_t ilExtentInCont, int32_t ilX,
                              int32_t ilPageSize)
{
  // A cache hit needs an open container that holds the same extent; any other case reads the whole
  // extent again.
  if (pcont->boOpen && pcont->ilCachedExtent == ilExtentInCont) return 0;
  // The buffer is allocated for a full extent on first use and then kept. The only caller passes
  // the partition's extent and page sizes, so the size stays the same.
  size_t ulExtentBytes = static_cast<size_t>(ilX) * ilPageSize;
  if (pcont->pucExtent == nullptr) {
    pcont->pucExtent = static_cast<unsigned char *>(malloc(ulExtentBytes));
    if (pcont->pucExtent == nullptr) return ZORDAT_RC_NOBUFFER;
  }
  if (!pcont->boOpen) {
    int iRc = _zordatOpen(pzordat, pcont, &pcont->iFd, &pcont->llFileSize, ZORDAT_RC_OPEN);
    if (iRc != 0) return iRc;
    pcont->boOpen = 1;
  }
  // The cache is marked empty before reading, so a failed read never leaves a partly overwritten
  // buffer marked as cached.
  pcont->ilCachedExtent = -1;
  // For example, extent 3 of 16 pages of 4096 bytes, in a container with an 8192-byte header
  // offset, starts at 8192 + 3 * 65536 = 204800.
  int64_t llPosition = pcont->llOffset + static_cast<int64_t>(ilExtentInCont) * static_cast<int64_t>(ulExtentBytes);
  int32_t ilPages = _zordatReadExtent(pzordat, pcont->iFd, pcont->llFileSize, llPosition,
                                      static_cast<int32_t>(ulExtentBytes), ilPageSize, pcont->pucExtent);
  if (ilPages < 0) return ZORDAT_RC_READ;
  pcont->ilCachedExtent = ilExtentInCont;
  // ilCachedPages can be below the extent size, or 0, when the container file ends inside or
  // before this extent.
  pcont->ilCachedPages = ilPages;
  return 0;
}

unsigned char *zordatReadAbsDatPage(zorts *pzorts, uint32_t ulPage, unsigned char *pcBuffer, int32_t ilCount,
                                    int32_t ilFlags, int *piCode)
{
  int iDummy;
  if (piCode == nullptr) piCode = &iDummy;
  zordat *pzordat = pzorts != nullptr ? pzorts->pzordat : nullptr;
  if (pzordat == nullptr || ilCount < 1) {
    *piCode = ORC_INVALID;
    return nullptr;
  }
  // A logical page splits into an extent number and a page within that extent. For example, with
  // 32-page extents, page 100 is page 4 of extent 3.
  const int32_t X = pzordat->pficcont->ilExtentSize, P = pzordat->pficcont->ilPageSize;
  int32_t ilInExtent = static_cast<int32_t>(ulPage % static_cast<uint32_t>(X));
  int32_t ilExtent = static_cast<int32_t>(ulPage / static_cast<uint32_t>(X));
  int32_t ilCont = -1, ilExtentInCont = -1;
  // A range may not cross an extent boundary, because each container caches only one extent. For
  // example, with 32-page extents, 4 pages starting at page 30 are refused.
  if (ilInExtent + ilCount > X || zordatLogical2Physical(pzordat, ilExtent, &ilCont, &ilExtentInCont) != 0 ||
      ilCont < 0 || ilCont >= pzordat->ilContainers) {
    omsgsTrace("Read-absolute of %d pages at %u: no mapping", ilCount, ulPage);
    *piCode = ORC_INVALID;
    return nullptr;
  }
  unsigned char *pucAllocated = nullptr;
  // A null pcBuffer asks for a new buffer of ilCount pages, which the caller then owns. On any
  // failure it is freed here.
  if (pcBuffer == nullptr) {
    pcBuffer = pucAllocated = static_cast<unsigned char *>(malloc(static_cast<size_t>(ilCount) * P));
    if (pcBuffer == nullptr) {
      *piCode = ZORDAT_RC_NOBUFFER;
      return nullptr;
    }
  }
  zordatCont *pcont = &pzordat->pconts[ilCont];
  // The lock covers both the cache fill and the copy, because another thread could replace the
  // cached extent between them.
  pthread_mutex_lock(&pzordat->mutexCache);
  int iRc = _zordatCacheExtent(pzordat, pcont, ilExtentInCont, X, P);
  // Pages beyond what the container file held for this extent count as a read failure.
  if (iRc == 0 && ilInExtent + ilCount > pcont->ilCachedPages) {
    omsgsTrace("Read-absolute at %u: container %d ends after %d pages of extent %d", ulPage, ilCont,
               pcont->ilCachedPages, ilExtentInCont);
    iRc = ZORDAT_RC_READ;
  }
  if (iRc == 0)
    memcpy(pcBuffer, pcont->pucExtent + static_cast<size_t>(ilInExtent) * P, static_cast<size_t>(ilCount) * P);
  pthread_mutex_unlock(&pzordat->mutexCache);
  if (iRc != 0) {
    free(pucAllocated);
    *piCode = iRc;
    return nullptr;
  }
  // The bits are restored only in the caller's copy, after the lock is released. The cached extent
  // stays unrestored, so every later read restores its own copy.
  if (ilFlags & ZORTS_READ_RESTORE)
    for (int32_t i = 0; i < ilCount; i++) {
      unsigned char *pucPage = pcBuffer + static_cast<size_t>(i) * P;
      ficdb2RestaureBits(pucPage, P, pucPage + 36);
    }
  *piCode = 0;
  return pcBuffer;
}

/* ------------------------------------------------------- page sources */

int32_t zordatDataBuffers(const zordat *pzordat)
{
  // Gives at least two buffers per container, raised when more whole extents fit in
  // ZORDAT_AHEAD_BYTES; the division truncates. For example, 3 containers give 6 unless that limit
  // divided by the extent's byte size is larger. A null object gives 2.
  if (pzordat == nullptr || pzordat->pficcont == nullptr) return 2;
  int32_t ilBuffers = 2 * std::max<int32_t>(pzordat->ilContainers, 1);
  int64_t llExtent = static_cast<int64_t>(pzordat->pficcont->ilExtentSize) * pzordat->pficcont->ilPageSize;
  if (llExtent > 0) ilBuffers = std::max<int32_t>(ilBuffers, static_cast<int32_t>(ZORDAT_AHEAD_BYTES / llExtent));
  return ilBuffers;
}

// Only the locks, condition variables and back pointers are set up here. The lists, buffers and
// threads are created by zordatLaunchPS.
static zordatPS *_zordatPSNew(zorts *pzorts, int32_t ilBuffers)
{
  zordatPS *pps = static_cast<zordatPS *>(calloc(1, sizeof(zordatPS)));
  if (pps == nullptr) return nullptr;
  pps->pzorts = pzorts;
  pps->pzordat = pzorts->pzordat;
  pps->ilBuffers = ilBuffers;
  pthread_mutex_init(&pps->mutexFree, nullptr);
  pthread_mutex_init(&pps->mutexRead, nullptr);
  pthread_cond_init(&pps->condFree, nullptr);
  pthread_cond_init(&pps->condRead, nullptr);
  return pps;
}

// Releases only what opening created. For a launched source, zordatPSDestroy first releases the
// lists, buffers and threads.
static void _zordatPSFree(zordatPS *pps)
{
  zortsEmpIteratorDestroy(pps->pempIterator);
  free(pps->pucObjTabRecord);
  pthread_mutex_destroy(&pps->mutexFree);
  pthread_mutex_destroy(&pps->mutexRead);
  pthread_cond_destroy(&pps->condFree);
  pthread_cond_destroy(&pps->condRead);
  free(pps);
}

/* Geometry and slots of an online object from its access object's partition record. */
static void _zordatSetGeometry(zorts *pzorts)
{
  // Copies the partition's layout into zorts for the reading code. A pfnReadAbs the caller already
  // set is kept; otherwise read-absolute goes through this module's cache.
  const ficcont *prec = pzorts->pzordat->pficcont;
  pzorts->iSource = ZORTS_SOURCE_ONLINE;
  pzorts->iType = prec->ilType;
  pzorts->ilExtentSize = prec->ilExtentSize;
  pzorts->ilPageSize = prec->ilPageSize;
  pzorts->ulTbsFlags = prec->ulFlags;
  if (pzorts->pfnReadAbs == nullptr) pzorts->pfnReadAbs = zordatReadAbsDatPage;
}

/* Reads object page 0 at ulPage and builds the table description from it. */
static int _zordatReadFirstPage(zorts *pzorts, uint32_t ulPage)
{
  // Asks pfnReadAbs for one restored page with a null buffer; the default, zordatReadAbsDatPage,
  // then allocates it. The page is freed here once zortsReadFirstPage has built the description.
  int iRc = 0;
  unsigned char *pucPage = pzorts->pfnReadAbs(pzorts, ulPage, nullptr, 1, ZORTS_READ_RESTORE, &iRc);
  if (pucPage == nullptr) return iRc;
  iRc = zortsReadFirstPage(pzorts, pucPage, pzorts->pzordat->ilTbsId, pzorts->pzordat->ilObjId);
  free(pucPage);
  return iRc;
}

zordatPS *zordatOpenPSDat(zorts *pzorts, int32_t ilBuffers, int *piCode)
{
  int iDummy;
  if (piCode == nullptr) piCode = &iDummy;
  if (pzorts == nullptr || pzorts->pzordat == nullptr) {
    *piCode = ORC_INVALID;
    return nullptr;
  }
  zordat *pzordat = pzorts->pzordat;
  _zordatSetGeometry(pzorts);
  // Sequential reading uses zordatReadNextDat unless the caller already set its own function.
  if (pzorts->pfnReadNext == nullptr) pzorts->pfnReadNext = zordatReadNextDat;
  // With no count given, two buffers per container are used. zordatDataBuffers computes a count
  // that callers may pass instead.
  if (ilBuffers < 1) ilBuffers = 2 * pzordat->ilContainers;
  zordatPS *pps = _zordatPSNew(pzorts, ilBuffers);
  if (pps == nullptr) {
    *piCode = ZORDAT_RC_NOMEM;
    return nullptr;
  }
  int iRc = 0;
  if (pzordat->ilType == FICCONT_TYPE_SMS) {
    omsgsTrace("Open SMS data source: file id %d", pzordat->ilObjId);
    // For SMS, object page 0 is logical page 0 of the object's files.
    iRc = _zordatReadFirstPage(pzorts, 0);
  } else {
    omsgsTrace("Open DMS data source: object %d", pzordat->ilObjId);
    // For DMS, the object-table record is allocated into pucObjTabRecord. It gives the first
    // extent-map page and the ids of the long objects.
    iRc = zortsFindObjTabRecord(pzorts, pzordat->ilObjId, &pps->pucObjTabRecord);
    if (iRc == 0) {
      const unsigned char *pRec = pps->pucObjTabRecord;
      // Only when this byte is zero are the children's ids taken from the record; otherwise they
      // keep the ids zordatCreate gave them.
      if (pRec[ZORTS_OBJTAB_OWNLONG] == 0) {
        /* the record names the table's long objects; object id 0: the table has none */
        if (pzordat->pzordatLF != nullptr) {
          // Table space and object ids are 16-bit little-endian fields of the record.
          pzordat->pzordatLF->ilTbsId = obyteGetLE16(pRec + ZORTS_OBJTAB_LF_TBSID);
          pzordat->pzordatLF->ilObjId = obyteGetLE16(pRec + ZORTS_OBJTAB_LF_OBJID);
          if (pzordat->pzordatLF->ilObjId == 0) pzordat->ilFlags &= ~ZORDAT_FLAG_LF;
        }
        if (pzordat->pzordatLOB != nullptr) {
          pzordat->pzordatLOB->ilTbsId = obyteGetLE16(pRec + ZORTS_OBJTAB_LOB_TBSID);
          pzordat->pzordatLOB->ilObjId = obyteGetLE16(pRec + ZORTS_OBJTAB_LOB_OBJID);
          if (pzordat->pzordatLOB->ilObjId == 0) pzordat->ilFlags &= ~ZORDAT_FLAG_LOB;
        }
      }
      pps->pempIterator = zortsEmpIteratorCreate(pzorts, obyteGetLE32(pRec + ZORTS_OBJTAB_DAT_EMP), &iRc);
      // An empty extent map is not an error: the dispatcher's first request for an extent ends the
      // reading at once.
      if (iRc == ZORTS_RC_ENDEMP) {
        /* no extent: the dispatcher will report the end at once */
        omsgsTrace("Object %d has no extent", pzordat->ilObjId);
        iRc = 0;
      } else if (iRc == 0) {
        int32_t iE = 0, iK = 0, ilEntries = 0;
        uint32_t ulLevel = 0;
        const unsigned char *pAllocs = nullptr;
        // The header of the first extent-map page is read. Its first allocation entry, a 32-bit
        // little-endian page number, is where object page 0 is read. Unlike the empty map above, a
        // header with zero entries fails the open.
        iRc = zortsEmpEntriesPerPage(pzorts->ilPageSize, &iE, &iK);
        if (iRc == 0)
          iRc = zortsEmpReadHeader(pps->pempIterator->pPage, pzorts->ilPageSize, iK, &ulLevel, &ilEntries, &pAllocs);
        if (iRc == 0 && ilEntries < 1) iRc = ZORTS_RC_ENDEMP;
        if (iRc == 0) iRc = _zordatReadFirstPage(pzorts, obyteGetLE32(pAllocs));
      }
    }
  }
  // Any failure frees the source; pzorts->pPageSource is set only when the open succeeds.
  if (iRc != 0) {
    omsgsTrace("Data source of object %d not opened: 0x%x", pzordat->ilObjId, iRc);
    _zordatPSFree(pps);
    *piCode = iRc;
    return nullptr;
  }
  pzorts->pPageSource = pps;
  *piCode = 0;
  return pps;
}

static zordatPS *_zordatOpenPSLong(zorts *pzortsChild, int32_t ilBuffers, int32_t ilEmpOffset, int *piCode)
{
  int iDummy;
  if (piCode == nullptr) piCode = &iDummy;
  if (pzortsChild == nullptr || pzortsChild->pzordat == nullptr) {
    *piCode = ORC_INVALID;
    return nullptr;
  }
  zordat *pzordat = pzortsChild->pzordat;
  // The child zorts gets the same layout but keeps whatever pfnReadNext it already has.
  _zordatSetGeometry(pzortsChild);
  if (ilBuffers < 1) ilBuffers = 2 * pzordat->ilContainers;
  zordatPS *pps = _zordatPSNew(pzortsChild, ilBuffers);
  if (pps == nullptr) {
    *piCode = ZORDAT_RC_NOMEM;
    return nullptr;
  }
  int iRc = 0;
  // Only a DMS long object with a nonzero id gets an extent-map iterator. A DMS object with id 0
  // has none, so the dispatcher ends at once. SMS long files are read by counting extents.
  if (pzordat->ilType == FICCONT_TYPE_DMS && pzordat->ilObjId != 0) {
    iRc = zortsFindObjTabRecord(pzortsChild, pzordat->ilObjId, &pps->pucObjTabRecord);
    if (iRc == 0) {
      // ilEmpOffset selects the LF or the LOB extent-map field of the record.
      pps->pempIterator =
          zortsEmpIteratorCreate(pzortsChild, obyteGetLE32(pps->pucObjTabRecord + ilEmpOffset), &iRc);
      if (iRc == ZORTS_RC_ENDEMP) iRc = 0;   /* an empty long object */
    }
  }
  if (iRc != 0) {
    omsgsTrace("Long object %d of table space %d not opened: 0x%x", pzordat->ilObjId, pzordat->ilTbsId, iRc);
    _zordatPSFree(pps);
    *piCode = iRc;
    return nullptr;
  }
  pzortsChild->pPageSource = pps;
  *piCode = 0;
  return pps;
}

zordatPS *zordatOpenPSLf(zordatPS *ppsDat, zorts *pzortsChild, int32_t ilBuffers, int *piCode)
{
  (void)ppsDat;
  return _zordatOpenPSLong(pzortsChild, ilBuffers, ZORTS_OBJTAB_LF_EMP, piCode);
}

zordatPS *zordatOpenPSLob(zordatPS *ppsDat, zorts *pzortsChild, int32_t ilBuffers, int *piCode)
{
  (void)ppsDat;
  return _zordatOpenPSLong(pzortsChild, ilBuffers, ZORTS_OBJTAB_LOB_EMP, piCode);
}

// Releases only the opening state; it neither stops threads nor frees the lists created by
// zordatLaunchPS.
void zordatPSLobLfDestroy(zordatPS *pps)
{
  if (pps != nullptr) _zordatPSFree(pps);
}

/* ------------------------------------------------------------ posting */

static void _zordatPostReader(zordatReader *preader, zordatBuffer *pbuf)
{
  // Every post raises the counter, even one with a null buffer. A null post is how a reader is
  // told to stop: it then takes no buffer and leaves its loop.
  pthread_mutex_lock(&preader->mutex);
  if (pbuf != nullptr) ochaineAppend(preader->pchaineQueue, pbuf);
  preader->ilPosts++;
  pthread_cond_broadcast(&preader->cond);
  pthread_mutex_unlock(&preader->mutex);
}

// The list and its counter change together under mutexRead. A bare post with null wakes the
// consumer, which then returns the end or error code.
static void _zordatPostRead(zordatPS *pps, zordatBuffer *pbuf)
{
  pthread_mutex_lock(&pps->mutexRead);
  if (pbuf != nullptr) ochaineAppend(pps->pchaineRead, pbuf);
  pps->ilReadPosts++;
  pthread_cond_broadcast(&pps->condRead);
  pthread_mutex_unlock(&pps->mutexRead);
}

// Each free buffer posted here lets the dispatcher hand out one more extent.
static void _zordatPostFree(zordatPS *pps, zordatBuffer *pbuf)
{
  pthread_mutex_lock(&pps->mutexFree);
  if (pbuf != nullptr) ochaineAppend(pps->pchaineFree, pbuf);
  pps->ilFreePosts++;
  pthread_cond_broadcast(&pps->condFree);
  pthread_mutex_unlock(&pps->mutexFree);
}

/* Records the read list's end code (first one wins) and wakes the consumer. */
static void _zordatSetEnd(zordatPS *pps, int iCode)
{
  // pData holds the end code as an unsigned 32-bit value, with 0 meaning none yet, so only the
  // first nonzero code is kept. Nothing is posted, so the consumer returns the end only after it
  // has drained the pending posts.
  pthread_mutex_lock(&pps->mutexRead);
  if (pps->pchaineRead->pData == 0) pps->pchaineRead->pData = static_cast<uintptr_t>(static_cast<uint32_t>(iCode));
  pthread_cond_broadcast(&pps->condRead);
  pthread_mutex_unlock(&pps->mutexRead);
}

// Only started readers get a bare post; the others have no thread that could take it.
static void _zordatKillReaders(zordatPS *pps)
{
  for (int32_t j = 0; j < pps->ilReaders; j++) {
    if (!pps->preaders[j].boStarted) continue;
    omsgsTrace(" Post Kill Action for Reader tid %i", j);
    _zordatPostReader(&pps->preaders[j], nullptr);
  }
}

/* ---------------------------------------------------- reader thread */

static void *_zordatReaderMain(void *pArg)
{
  zordatReader *preader = static_cast<zordatReader *>(pArg);
  zordatPS *pps = preader->pps;
  zordat *pzordat = preader->pzordat;
  const int32_t n = pzordat->ilContainers;
  // Descriptors are indexed by container number for all n containers, but only this reader's
  // containers are opened. The rest stay -1 and are skipped when closing.
  int *piFds = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(n)));
  int64_t *pllSizes = static_cast<int64_t *>(calloc(static_cast<size_t>(n), sizeof(int64_t)));
  int iRc = piFds == nullptr || pllSizes == nullptr ? ZORDAT_RC_NOMEM : 0;
  for (int32_t i = 0; piFds != nullptr && i < n; i++) piFds[i] = -1;
  // Each owned container is opened once for the thread's whole life. These descriptors are
  // separate from the read-absolute cache's.
  for (int32_t k = 0; iRc == 0 && k < preader->ilContCount; k++) {
    int32_t c = preader->pilConts[k];
    if (_zordatOpen(pzordat, &pzordat->pconts[c], &piFds[c], &pllSizes[c], ZORDAT_RC_READ) != 0) iRc = ZORDAT_RC_READ;
  }
  // After a failed open, the reader records ZORDAT_RC_READ in iResult and in ilReadError (the
  // first error is kept), wakes the consumer, and exits without serving its queue.
  if (iRc != 0) {
    omsgsTrace(" Return in Thread_Io_Error");
    preader->iResult = ZORDAT_RC_READ;
    pthread_mutex_lock(&pps->mutexRead);
    if (pps->ilReadError == 0) pps->ilReadError = ZORDAT_RC_READ;
    pthread_cond_broadcast(&pps->condRead);
    pthread_mutex_unlock(&pps->mutexRead);
  }
  while (iRc == 0) {
    pthread_mutex_lock(&preader->mutex);
    while (preader->ilPosts == 0) _zordatTimedWait(&preader->cond, &preader->mutex);
    preader->ilPosts--;
    zordatBuffer *pbuf = static_cast<zordatBuffer *>(
        ochaineRemoveItem(preader->pchaineQueue, preader->pchaineQueue->pitemTop));
    pthread_mutex_unlock(&preader->mutex);
    // A null buffer is a kill post from _zordatKillReaders.
    if (pbuf == nullptr) {
      omsgsTrace("Action without buffer for container reader -> EOF");
      break;
    }
    int32_t c = pbuf->ilCont;
    // The position is the container's header offset plus the extent offset set by the dispatcher.
    // ilPagesRead gets the page count, 0 past the end of the file, or -1 on failure; the consumer
    // turns values below 1 into ZORDAT_RC_READ.
    pbuf->ilPagesRead = _zordatReadExtent(pzordat, piFds[c], pllSizes[c], pzordat->pconts[c].llOffset + pbuf->llOffset,
                                          pbuf->ilDataSize, pbuf->ilPageSize, _zordatData(pbuf));
    // Buffers reach the read list in the order their reads finish, so with several readers extents
    // may arrive out of object order. ilObjectExtent keeps each buffer's place.
    _zordatPostRead(pps, pbuf);
  }
  for (int32_t i = 0; piFds != nullptr && i < n; i++) _zordatClose(pzordat, piFds[i]);
  free(piFds);
  free(pllSizes);
  omsgsTrace("End Container reader pid = %d", static_cast<int>(getpid()));
  return nullptr;
}

/* ------------------------------------------------ dispatcher thread */

/* The next extent of the object: DMS from the extent map, SMS by counting. */
static int _zordatNextExtent(zordatPS *pps, int32_t *pilExtent)
{
  // DMS extents come from the extent-map iterator; without an iterator the object has no extents.
  if (pps->pzordat->ilType == FICCONT_TYPE_DMS) {
    if (pps->pempIterator == nullptr) return ZORTS_RC_ENDEMP;
    uint32_t ulExtent = 0;
    int iRc = zortsGetNextExtentPos(pps->pzorts, pps->pempIterator, &ulExtent);
    if (iRc == 0) *pilExtent = static_cast<int32_t>(ulExtent);
    return iRc;
  }
  // SMS extents are numbered from 0 up to ilExtents - 1, which zordatLaunchPS sets from the page
  // count. For example, 100 pages in 32-page extents give 4 extents.
  if (pps->ilNextExtent >= pps->ilExtents) {
    omsgsTrace("EOF detected");
    return ZORTS_RC_ENDEMP;
  }
  *pilExtent = pps->ilNextExtent++;
  return 0;
}

static void *_zordatDispatcherMain(void *pArg)
{
  zordatPS *pps = static_cast<zordatPS *>(pArg);
  int32_t ilCurrent = -1;
  int32_t ilOrdinal = 0;   /* place of the current extent in the object */
  // The dispatcher always fetches one extent ahead, so it knows the current extent is the last one
  // before posting it, and can end right after.
  int iRc = _zordatNextExtent(pps, &ilCurrent);
  if (iRc != 0) {
    omsgsTrace("Read Dispatcher found initial EOF");
    _zordatSetEnd(pps, iRc);
    omsgsTrace("Start killing reader");
    _zordatKillReaders(pps);
  }
  while (iRc == 0) {
    // Waits for a free buffer or for the stop flag. zordatPSDestroy raises ilFreePosts together
    // with the flag so this wait wakes up.
    pthread_mutex_lock(&pps->mutexFree);
    while (pps->ilFreePosts == 0) _zordatTimedWait(&pps->condFree, &pps->mutexFree);
    zordatBuffer *pbuf = nullptr;
    // The stop flag in the free list's pData wins over a free buffer.
    bool boStop = pps->pchaineFree->pData != 0;
    if (!boStop) {
      pps->ilFreePosts--;
      pbuf = static_cast<zordatBuffer *>(ochaineRemoveItem(pps->pchaineFree, pps->pchaineFree->pitemTop));
    }
    pthread_mutex_unlock(&pps->mutexFree);
    if (boStop || pbuf == nullptr) {
      omsgsTrace("Stop Requested detected");
      _zordatSetEnd(pps, ZORDAT_RC_END);
      omsgsTrace("Start Reader Kill Posting");
      _zordatKillReaders(pps);
      break;
    }
    int32_t ilNext = -1;
    // The next extent is fetched before the current one is dispatched, so an end or map error is
    // already known in this turn.
    int iNext = _zordatNextExtent(pps, &ilNext);
    int32_t ilCont = -1, ilExtentInCont = -1;
    // Each buffer is reset before use. ilPagesRead starts at the full extent size and is
    // overwritten by the reader.
    pbuf->ilPageSize = pps->pzorts->ilPageSize;
    pbuf->ilDataSize = pps->ilBufferSize;
    pbuf->ilPagesRead = pps->pzorts->ilExtentSize;
    // The extent's position in the object, counting from 0. The consumer multiplies it by the
    // extent size to number pages; for example, ordinal 2 with 32-page extents starts at object
    // page 64.
    pbuf->ilObjectExtent = ilOrdinal++;
    if (zordatLogical2Physical(pps->pzordat, ilCurrent, &ilCont, &ilExtentInCont) != 0 || ilCont < 0 ||
        ilCont >= pps->pzordat->ilContainers) {
      /* an extent the map has no container for: the consumer gets a read error */
      omsgsTrace("Extent %d has no container", ilCurrent);
      pbuf->ilCont = -1;
      pbuf->ilPagesRead = -1;
      _zordatPostRead(pps, pbuf);
    } else {
      pbuf->ilCont = ilCont;
      // This is the byte offset inside the container, without the header offset, which the reader
      // adds. For example, extent 5 with 131072-byte extents starts at 655360.
      pbuf->llOffset = static_cast<int64_t>(ilExtentInCont) * pps->ilBufferSize;
      // ppreaderByCont sends the buffer to the thread that owns that container.
      _zordatPostReader(pps->ppreaderByCont[ilCont], pbuf);
    }
    // The end or error is recorded only after the current buffer has gone out, so the last extent
    // is still read. A map error ends the reading with that code instead of the plain end code.
    if (iNext != 0) {
      omsgsTrace("Notification of EOF");
      _zordatSetEnd(pps, iNext);
      _zordatKillReaders(pps);
      break;
    }
    ilCurrent = ilNext;
  }
  // boActive stays false only if no started reader finished with iResult 0, meaning each one
  // failed to open its containers.
  bool boActive = false;
  omsgsTrace("Wait for reader to die (nb = %d)", pps->ilReaders);
  for (int32_t j = 0; j < pps->ilReaders; j++) {
    zordatReader *preader = &pps->preaders[j];
    if (!preader->boStarted) continue;
    omsgsTrace("Before join Reader tid = %i", j);
    pthread_join(preader->tid, nullptr);
    preader->boStarted = 0;
    omsgsTrace("After join Reader tid = %i", j);
    if (preader->iResult == 0) {
      omsgsTrace("This One actually Read an Extend");
      boActive = true;
    }
  }
  // In that case nothing else will post to the read list, so the end code and a bare post are
  // given here to keep the consumer from waiting on it.
  if (!boActive) {
    omsgsTrace("No active reader had been found");
    _zordatSetEnd(pps, ZORDAT_RC_END);
    _zordatPostRead(pps, nullptr);
  }
  omsgsTrace("End Read Dispatcher: pid = %d", static_cast<int>(getpid()));
  return nullptr;
}

/* ------------------------------------------------ launch and destroy */

/* Frees the readers' queues, locks and container lists (threads already joined). */
static void _zordatFreeReaders(zordatPS *pps)
{
  // All reader threads must already be joined, because their mutexes, conditions and queues are
  // destroyed here.
  for (int32_t j = 0; pps->preaders != nullptr && j < pps->ilReaders; j++) {
    zordatReader *preader = &pps->preaders[j];
    ochaineDestroy(preader->pchaineQueue);
    free(preader->pilConts);
    pthread_mutex_destroy(&preader->mutex);
    pthread_cond_destroy(&preader->cond);
  }
  free(pps->preaders);
  free(pps->ppreaderByCont);
  pps->preaders = nullptr;
  pps->ppreaderByCont = nullptr;
  pps->ilReaders = 0;
}

static void _zordatFreeLists(zordatPS *pps)
{
  // While the consumer holds pbufCurrent, it is on no list, so it is freed on its own.
  free(pps->pbufCurrent);
  pps->pbufCurrent = nullptr;
  ochaineDestroy(pps->pchaineFree);
  ochaineDestroy(pps->pchaineRead);
  ochaineDestroy(pps->pchaineHeld);
  pps->pchaineFree = pps->pchaineRead = pps->pchaineHeld = nullptr;
}

int zordatLaunchPS(zorts *pzorts)
{
  zordatPS *pps = pzorts != nullptr ? static_cast<zordatPS *>(pzorts->pPageSource) : nullptr;
  // A source can be launched only once; launching again before zordatPSDestroy is refused.
  if (pps == nullptr || pps->boLaunched || pps->pzordat == nullptr) return ORC_INVALID;
  zordat *pzordat = pps->pzordat;
  const int32_t n = pzordat->ilContainers, X = pzorts->ilExtentSize, P = pzorts->ilPageSize;
  pps->pchaineFree = ochaineCreate(0, nullptr, nullptr);
  pps->pchaineRead = ochaineCreate(0, nullptr, nullptr);
  pps->pchaineHeld = ochaineCreate(0, nullptr, nullptr);
  if (pps->pchaineFree == nullptr || pps->pchaineRead == nullptr || pps->pchaineHeld == nullptr) {
    _zordatFreeLists(pps);
    return ZORDAT_RC_NOMEM;
  }
  // The counters start at zero, and each buffer added to the free list raises ilFreePosts, so the
  // count always matches the list.
  pps->ilFreePosts = pps->ilReadPosts = pps->ilReadError = 0;
  pps->ilNextExtent = 0;
  // The extent count rounds the page count up; for example, 65 pages in 32-page extents give (65 -
  // 1) / 32 + 1 = 3. Only the SMS path of _zordatNextExtent uses it.
  pps->ilExtents = pzorts->ilPageCount > 0 ? (pzorts->ilPageCount - 1) / X + 1 : 0;
  pps->ilBufferSize = X * P;
  for (int32_t i = 0; i < pps->ilBuffers; i++) {
    // Each buffer is a single allocation: the header, padded to ZORDAT_BUFFER_HEAD, followed by
    // one extent of data.
    zordatBuffer *pbuf = static_cast<zordatBuffer *>(calloc(1, ZORDAT_BUFFER_HEAD + static_cast<size_t>(X) * P));
    if (pbuf == nullptr) {
      _zordatFreeLists(pps);
      return ZORDAT_RC_NOMEM;
    }
    pbuf->ilPageSize = P;
    pbuf->ilPagesRead = X;
    ochaineAppend(pps->pchaineFree, pbuf);
    pps->ilFreePosts++;
  }
  /* one reader per container, one for all containers of a remote partition */
  pps->ilReaders = pzordat->pficcont->ilRemote ? 1 : n;
  pps->preaders = static_cast<zordatReader *>(calloc(static_cast<size_t>(pps->ilReaders), sizeof(zordatReader)));
  pps->ppreaderByCont = static_cast<zordatReader **>(calloc(static_cast<size_t>(n), sizeof(zordatReader *)));
  if (pps->preaders == nullptr || pps->ppreaderByCont == nullptr) {
    free(pps->preaders);
    free(pps->ppreaderByCont);
    pps->preaders = nullptr;
    pps->ppreaderByCont = nullptr;
    pps->ilReaders = 0;
    _zordatFreeLists(pps);
    return ZORDAT_RC_NOMEM;
  }
  int iRc = 0;
  for (int32_t j = 0; j < pps->ilReaders; j++) {
    zordatReader *preader = &pps->preaders[j];
    preader->pzordat = pzordat;
    preader->pzorts = pzorts;
    preader->pps = pps;
    pthread_mutex_init(&preader->mutex, nullptr);
    pthread_cond_init(&preader->cond, nullptr);
    preader->pchaineQueue = ochaineCreate(0, nullptr, nullptr);
    preader->pilConts = static_cast<int32_t *>(calloc(static_cast<size_t>(n), sizeof(int32_t)));
    // An allocation failure is remembered, but the loop goes on, so every reader's mutex and
    // condition are initialised and the destroy calls in _zordatFreeReaders stay valid.
    if (preader->pchaineQueue == nullptr || preader->pilConts == nullptr) iRc = ZORDAT_RC_NOMEM;
  }
  // Containers are dealt out round-robin: a single reader owns them all, and with n readers,
  // reader c owns container c.
  for (int32_t c = 0; iRc == 0 && c < n; c++) {
    zordatReader *preader = &pps->preaders[c % pps->ilReaders];
    preader->pilConts[preader->ilContCount++] = c;
    pps->ppreaderByCont[c] = preader;
  }
  // All readers are started before the dispatcher, whose first posts go to their queues.
  for (int32_t j = 0; iRc == 0 && j < pps->ilReaders; j++) {
    zordatReader *preader = &pps->preaders[j];
    iRc = pthread_create(&preader->tid, nullptr, _zordatReaderMain, preader);
    if (iRc == 0) {
      preader->boStarted = 1;
      omsgsTrace("Created Thread Reader.. tid = %i", j);
    }
  }
  if (iRc == 0) iRc = pthread_create(&pps->tidDispatcher, nullptr, _zordatDispatcherMain, pps);
  // On failure, started readers get kill posts and are joined before their state is freed. pthread
  // error codes are wrapped with ORC_MAKE.
  if (iRc != 0) {
    omsgsTrace("Launch failed: %d", iRc);
    _zordatKillReaders(pps);
    for (int32_t j = 0; j < pps->ilReaders; j++)
      if (pps->preaders[j].boStarted) pthread_join(pps->preaders[j].tid, nullptr);
    _zordatFreeReaders(pps);
    _zordatFreeLists(pps);
    return iRc == ZORDAT_RC_NOMEM ? iRc : ORC_MAKE(0x115, 2, iRc & 0xFFF);
  }
  pps->boLaunched = 1;
  return 0;
}

void zordatPSDestroy(zordatPS *pps)
{
  if (pps == nullptr) return;
  if (pps->boLaunched) {
    omsgsTrace("Before lock mutexFree");
    // Sets the free list's stop flag together with one extra post, so the dispatcher leaves its
    // wait, records the end and kills the readers. Joining the dispatcher therefore also waits for
    // the readers, which it joins itself.
    pthread_mutex_lock(&pps->mutexFree);
    pps->ilFreePosts++;
    pps->pchaineFree->pData = 1;
    pthread_cond_broadcast(&pps->condFree);
    pthread_mutex_unlock(&pps->mutexFree);
    pthread_join(pps->tidDispatcher, nullptr);
    // The readers' queues and the lists may be freed only after that join.
    _zordatFreeReaders(pps);
    _zordatFreeLists(pps);
    pps->boLaunched = 0;
  }
  // For DMS, the access object's read-absolute cache is also closed, which releases its
  // descriptors.
  if (pps->pzordat != nullptr && pps->pzordat->ilType == FICCONT_TYPE_DMS) {
    pthread_mutex_lock(&pps->pzordat->mutexCache);
    _zordatCloseCache(pps->pzordat);
    pthread_mutex_unlock(&pps->pzordat->mutexCache);
  }
  // pPageSource is cleared only if it still points to this source.
  if (pps->pzorts != nullptr && pps->pzorts->pPageSource == pps) pps->pzorts->pPageSource = nullptr;
  _zordatPSFree(pps);
  omsgsTrace("PSDestroy ended");
}

/* ------------------------------------------------------- consumer */

/*
** Takes the next filled buffer of the read list.  Returns 0 with the buffer,
** or the code that ends the reading: the end code once every buffer is
** back on the free list, or the read-error code of a reader that failed.
*/
static int _zordatTakeRead(zordatPS *pps, zordatBuffer **ppbuf)
{
  *ppbuf = nullptr;
  for (;;) {
    pthread_mutex_lock(&pps->mutexRead);
    // Takes a snapshot of the end code and the pending posts under mutexRead.
    int iEnd = static_cast<int>(static_cast<uint32_t>(pps->pchaineRead->pData));
    bool boPending = pps->ilReadPosts > 0;
    pthread_mutex_unlock(&pps->mutexRead);
    // mutexFree is taken only after mutexRead has been released, so the two locks are never held
    // together here.
    if (!boPending && iEnd != 0) {
      /* a buffer held for pages lent is read: no read is left in flight either */
      pthread_mutex_lock(&pps->mutexFree);
      bool boAllFree = pps->pchaineFree->iItemCount + pps->pchaineHeld->iItemCount == pps->ilBuffers;
      pthread_mutex_unlock(&pps->mutexFree);
      if (boAllFree) return iEnd;
    }
    pthread_mutex_lock(&pps->mutexRead);
    // The wait happens only if nothing changed since the snapshot; a new end code or error skips
    // it so the loop checks again.
    if (pps->ilReadPosts == 0 && pps->ilReadError == 0 &&
        static_cast<int>(static_cast<uint32_t>(pps->pchaineRead->pData)) == iEnd)
      _zordatTimedWait(&pps->condRead, &pps->mutexRead);
    if (pps->ilReadPosts > 0) {
      pps->ilReadPosts--;
      zordatBuffer *pbuf = static_cast<zordatBuffer *>(ochaineRemoveItem(pps->pchaineRead, pps->pchaineRead->pitemTop));
      // A reader's error takes precedence over the end code.
      int iCode = pps->ilReadError != 0 ? pps->ilReadError
                                        : static_cast<int>(static_cast<uint32_t>(pps->pchaineRead->pData));
      pthread_mutex_unlock(&pps->mutexRead);
      if (pbuf != nullptr) {
        *ppbuf = pbuf;
        return 0;
      }
      return iCode != 0 ? iCode : ZORDAT_RC_END;   /* a bare post */
    }
    // If no post is pending and an error is recorded, the error is returned at once, even while
    // other buffers are still being read.
    int iError = pps->ilReadError;
    pthread_mutex_unlock(&pps->mutexRead);
    if (iError != 0) return iError;
  }
}

unsigned char *zordatReadNextDat(zorts *pzorts, int *piCode)
{
  int iDummy;
  if (piCode == nullptr) piCode = &iDummy;
  zordatPS *pps = pzorts != nullptr ? static_cast<zordatPS *>(pzorts->pPageSource) : nullptr;
  if (pps == nullptr || !pps->boLaunched) {
    *piCode = ORC_INVALID;
    return nullptr;
  }
  for (;;) {
    zordatBuffer *pbuf = pps->pbufCurrent;
    // Hands out the next page of the current buffer while it has pages left and the table's last
    // page has not been passed.
    if (pbuf != nullptr && pbuf->ilPagesLeft > 0 && !pbuf->boLastPage) {
      int64_t llPage = static_cast<int64_t>(pbuf->ilObjectExtent) * pzorts->ilExtentSize +
                       pbuf->ilNextOffset / pbuf->ilPageSize;
      // The page number comes from the buffer's ordinal, so buffers that arrive out of order still
      // number their pages correctly. A page count of 0 turns this check off.
      if (pzorts->ilPageCount > 0 && llPage >= pzorts->ilPageCount) {
        pbuf->boLastPage = 1;   /* past the table's last page: the rest of the extent is not handed out */
        continue;
      }
      unsigned char *pucPage = _zordatData(pbuf) + pbuf->ilNextOffset;
      pbuf->ilNextOffset += pbuf->ilPageSize;
      pbuf->ilPagesLeft--;
      // The page is restored in place inside the buffer. The returned pointer stays valid until
      // the buffer goes back to the free list.
      ficdb2RestaureBits(pucPage, pbuf->ilPageSize, pucPage + 36);
      // Records the object page number of the page just returned.
      pzorts->llPageExpected = llPage;
      pzorts->boPageExpected = 1;
      *piCode = 0;
      return pucPage;
    }
    // A used-up buffer goes back to the free list, and so to the dispatcher, unless some of its
    // pages are still lent.
    if (pbuf != nullptr) {
      pps->pbufCurrent = nullptr;
      /* pages of it still lent: it goes back when the last one is returned */
      if (pbuf->ilLent > 0)
        ochaineAppend(pps->pchaineHeld, pbuf);
      else
        _zordatPostFree(pps, pbuf);
    }
    int iRc = _zordatTakeRead(pps, &pbuf);
    if (iRc != 0) {
      *piCode = iRc;
      return nullptr;
    }
    pps->pbufCurrent = pbuf;
    // The failed buffer stays current with no pages left, so the next call recycles it and moves
    // on to the next extent.
    if (pbuf->ilPagesRead < 1) {
      /* a failed read, or a container that ends before the extent: its pages are missing */
      omsgsTrace("Extent of container %d at %lld not read (%d pages)", pbuf->ilCont,
                 static_cast<long long>(pbuf->llOffset), pbuf->ilPagesRead);
      pbuf->ilPagesLeft = 0;
      *piCode = ZORDAT_RC_READ;
      return nullptr;
    }
    pbuf->ilPagesLeft = pbuf->ilPagesRead;
    pbuf->ilNextOffset = 0;
    pbuf->boLastPage = 0;
  }
}

void *zordatLendPage(zorts *pzorts)
{
  zordatPS *pps = pzorts != nullptr ? static_cast<zordatPS *>(pzorts->pPageSource) : nullptr;
  if (pps == nullptr || !pps->boLaunched || pps->pbufCurrent == nullptr) return nullptr;
  zordatBuffer *pbuf = pps->pbufCurrent;
  /* a buffer not yet lent is lent only while two others stay to be read into */
  if (pbuf->ilLent == 0 && pps->pchaineHeld->iItemCount + 1 > pps->ilBuffers - 2) return nullptr;
  // The buffer itself is the token that zordatReturnPage takes back.
  pbuf->ilLent++;
  return pbuf;
}

void zordatReturnPage(zorts *pzorts, void *pvLent)
{
  zordatPS *pps = pzorts != nullptr ? static_cast<zordatPS *>(pzorts->pPageSource) : nullptr;
  zordatBuffer *pbuf = static_cast<zordatBuffer *>(pvLent);
  if (pps == nullptr || pbuf == nullptr || pbuf->ilLent <= 0) return;
  // A buffer that is still current is not on the held list; the consumer recycles it when it moves
  // on, if ilLent is 0 by then.
  if (--pbuf->ilLent > 0 || pbuf == pps->pbufCurrent) return;
  ochaineRemoveItem(pps->pchaineHeld, pbuf);
  _zordatPostFree(pps, pbuf);
}
