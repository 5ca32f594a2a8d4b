// The narrow C interface of km3712-print.so, the module that holds every
// use of the print libraries (CUPS, cairo, fontconfig, libpaper). The
// programs load it with dlopen at their first printout, so that starting
// them never pays for those libraries. Plain C types only: the module and
// the programs share no C++ object across the boundary.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Raised whenever a function or structure below changes; a module of
// another version is not used.
#define KM_PRINT_ABI_VERSION 1
#define KM_PRINT_NAME_SIZE 256

// What the module may ask of the program while it waits on the print
// server: whether the user asked to stop (Ctrl+C, a signal), and a wait for
// a file descriptor that gives up on such a request.
typedef struct KmPrintHooks {
  int (*stopPending)(void);
  int (*waitForFd)(int fd, short events, int timeoutMs);
} KmPrintHooks;

// A CUPS destination as its server describes it.
typedef struct KmQueueInfo {
  char name[KM_PRINT_NAME_SIZE];   // the queue itself, also for the default
  char media[KM_PRINT_NAME_SIZE];  // its default medium ("iso_a4_210x297mm"), or ""
  int raw;                         // 1: no driver, the bytes reach the printer unchanged
} KmQueueInfo;

// One printout page: lines of UTF-8 text.
typedef struct KmPdfPage {
  const char* const* lines;
  int lineCount;
} KmPdfPage;

typedef struct KmPdfRequest {
  double widthPt, heightPt;  // the sheet, in PostScript points
  double marginPt;           // the least margin on every side
  int columns, rows;         // the grid that must fit inside the margins
  const char* title;
  const char* subject;
  const KmPdfPage* pages;
  int pageCount;
} KmPdfRequest;

typedef int (*KmPrintAbiFn)(void);

// Ready: 1 when the destination (empty: the user's default) takes jobs now,
// with *info filled; 0 otherwise. Every exchange ends within boundMs, and
// at once when the hooks say stop.
typedef int (*KmCupsQueryFn)(const KmPrintHooks* hooks, const char* destination, int boundMs,
                             KmQueueInfo* info);
// One job of one document in the given MIME type; 1 when the server took it
// whole. A job that broke off is cancelled.
typedef int (*KmCupsSendFn)(const KmPrintHooks* hooks, const char* queue, const char* title,
                            const char* format, const void* data, size_t size, int boundMs);
// The system's paper (libpaper: PAPERSIZE, /etc/papersize): its name and
// size in points; 0 when the system names none, or one libpaper does not
// know.
typedef int (*KmSystemPaperFn)(char* name, size_t size, double* widthPt, double* heightPt);
// The PDF of the pages into a buffer the module allocates (free it with
// KmFreeFn). 0, and nothing allocated, when it cannot be made: no
// monospaced font, a library error. *why then says which, in Dutch.
typedef int (*KmMakePdfFn)(const KmPdfRequest* request, unsigned char** pdf, size_t* size,
                           char* why, size_t whySize);
typedef void (*KmFreeFn)(void* buffer);

// The exported names.
#define KM_PRINT_SYMBOL_ABI "km_print_abi_version"
#define KM_PRINT_SYMBOL_QUERY "km_print_cups_query"
#define KM_PRINT_SYMBOL_SEND "km_print_cups_send"
#define KM_PRINT_SYMBOL_PAPER "km_print_system_paper"
#define KM_PRINT_SYMBOL_PDF "km_print_make_pdf"
#define KM_PRINT_SYMBOL_FREE "km_print_free"

#ifdef __cplusplus
}
#endif
