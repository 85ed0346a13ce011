/*
 * windows.h -- the platform's programming interface, as a Windows 3.1
 * application sees it.
 *
 * Widths are those of the 16-bit platform: INT, UINT, WORD, BOOL, WPARAM and
 * every handle are 16 bits; LONG, LPARAM and DWORD are 32 bits.  Sums of
 * 16-bit values stored back into a 16-bit variable wrap modulo 65536.
 *
 * Handles are distinct types: a window handle is not a device context.  Each
 * is a 16-bit value given out by the platform's tables.  A handle converts to
 * a more general one (HBITMAP to HGDIOBJ) by itself, back only by a cast, and
 * to and from a 16-bit integer only by a cast, as in (HWND)LOWORD(lParam).
 *
 * Far pointers are the host's own pointers.  They are wider than an LPARAM,
 * so the message-filter hook receives its message record as a typed pointer
 * and no message of this platform carries a pointer in its lParam.
 */
#ifndef ZEMBRAST_WINDOWS_H
#define ZEMBRAST_WINDOWS_H

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

/* Calling conventions and pointer models have one meaning here. */
#define FAR
#define NEAR
#define PASCAL
#define CALLBACK
#define WINAPI
#define CONST const
#define VOID void

#ifndef NULL
/* NULL has to be nullptr, not 0: it then converts by itself to a pointer or, through the nullptr_t
   constructor below, to a handle, while passing it for an INT or UINT does not compile. */
#define NULL nullptr
#endif

#define FALSE 0
/* A BOOL is a 16-bit integer that may hold other nonzero values, so test a result against FALSE or
   as a condition; a comparison with TRUE misses a 2. */
#define TRUE 1

typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::int16_t INT;
typedef std::uint16_t UINT;
typedef std::int16_t BOOL;
/* Taken from the fixed-width types because a host's long may be 64 bits, which would break the
   record sizes and the wrap at 32 bits. */
typedef std::int32_t LONG;
typedef char CHAR;

typedef UINT WPARAM;
typedef LONG LPARAM;
typedef LONG LRESULT;
typedef UINT ATOM;

typedef char *PSTR, *NPSTR, *LPSTR;
typedef const char *LPCSTR;
typedef BYTE *LPBYTE;
typedef INT *LPINT;
typedef WORD *LPWORD;
typedef LONG *LPLONG;
typedef DWORD *LPDWORD;
typedef void *LPVOID;
typedef BOOL *LPBOOL;

/* Each half is cut to a WORD first, so a negative low half cannot spread its sign into the high
   one: MAKELONG(-1, 2) is 0x0002FFFF. The high half becomes a DWORD before the shift, because
   shifting a promoted 0xABCD left by 16 would not fit a signed int. */
#define MAKELONG(low, high) ((LONG)(((WORD)(low)) | (((DWORD)((WORD)(high))) << 16)))
/* The result is unsigned. A signed coordinate packed in an lParam needs a further cast: 0xFFF6
   reads as 65526, and (INT) of it as -10. */
#define LOWORD(l) ((WORD)(DWORD)(l))
/* The value turns unsigned before the shift, so a negative LONG brings in zeros instead of copies
   of its sign bit: HIWORD of 0xABCD1234 is 0xABCD. */
#define HIWORD(l) ((WORD)((((DWORD)(l)) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)(w))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
/* Either half may also be a handle: the WORD cast inside MAKELONG uses the handle's explicit
   integer conversion, and (HWND)LOWORD(lParam) turns it back. */
#define MAKELPARAM(low, high) ((LPARAM)MAKELONG(low, high))
#define MAKELRESULT(low, high) ((LRESULT)MAKELONG(low, high))

/* ------------------------------------------------------------------ */
/* Handles                                                            */
/* ------------------------------------------------------------------ */

template <class Kind>
struct Win16Handle {
    /* The whole state of a handle; 0 is the null handle. Because of this initialiser a handle
       declared without a value is null, which LoadBitmap relies on when it finds no resource and
       returns its untouched variable. */
    WORD value = 0;

    constexpr Win16Handle() = default;
    /* Left implicit so that NULL can be passed, returned and compared wherever a handle stands. */
    constexpr Win16Handle(std::nullptr_t) {}
    /* Explicit, so that a plain number is not taken for a handle by accident. Only the low 16 bits
       are kept: -1 becomes 0xFFFF and 0x10001 becomes 1. */
    template <std::integral T>
    constexpr explicit Win16Handle(T v) : value(static_cast<WORD>(v)) {}
    /* From a more general handle: (HBITMAP)SelectObject(...). */
    template <class Other>
        requires(!std::is_same_v<Other, Kind> && std::is_base_of_v<Other, Kind>)
    constexpr explicit Win16Handle(Win16Handle<Other> other) : value(other.value) {}
    /* To a more general handle: DeleteObject(hbm). */
    template <class Other>
        requires(!std::is_same_v<Other, Kind> && std::is_base_of_v<Other, Kind>)
    constexpr operator Win16Handle<Other>() const { return Win16Handle<Other>(value); }

    /* Explicit, yet still usable in if (h) and !h. Were it implicit, a handle would slip into
       arithmetic and into integer parameters as 0 or 1. */
    constexpr explicit operator bool() const { return value != 0; }
    /* The value passes through the target type's range: a handle of 0x8000 cast to INT is -32768,
       cast to UINT 32768. */
    template <std::integral T>
    constexpr explicit operator T() const { return static_cast<T>(value); }
    /* Compares the 16-bit values. Operands of different kinds compare only where one converts by
       itself to the other, as HBITMAP does to HGDIOBJ; an HWND against an HDC does not compile. */
    friend constexpr bool operator==(Win16Handle, Win16Handle) = default;
};

/* Empty tags that exist for their inheritance: the conversions of Win16Handle ask is_base_of about
   them, so a derived tag makes the more special handle. HBITMAP therefore goes to HGDIOBJ by
   itself and comes back by a cast, while HWND and HDC, with no base, convert to no other handle
   directly. The tags must be complete types before such a conversion is used, so they are defined
   here and not merely declared. */
struct HANDLE__ {};
struct HWND__ {};
struct HINSTANCE__ : HANDLE__ {};
struct HGLOBAL__ : HANDLE__ {};
struct HRSRC__ : HANDLE__ {};
struct HDC__ {};
struct HGDIOBJ__ {};
struct HBITMAP__ : HGDIOBJ__ {};
struct HBRUSH__ : HGDIOBJ__ {};
struct HPEN__ : HGDIOBJ__ {};
struct HFONT__ : HGDIOBJ__ {};
struct HICON__ {};
struct HCURSOR__ {};
struct HMENU__ {};

typedef Win16Handle<HANDLE__> HANDLE;
typedef Win16Handle<HWND__> HWND;
typedef Win16Handle<HINSTANCE__> HINSTANCE;
/* The same type as HINSTANCE, not a second kind, so what GetModuleHandle returns goes to
   GetProcAddress without a cast. */
typedef HINSTANCE HMODULE;
typedef Win16Handle<HGLOBAL__> HGLOBAL;
typedef Win16Handle<HRSRC__> HRSRC;
typedef Win16Handle<HDC__> HDC;
typedef Win16Handle<HGDIOBJ__> HGDIOBJ;
typedef Win16Handle<HBITMAP__> HBITMAP;
typedef Win16Handle<HBRUSH__> HBRUSH;
typedef Win16Handle<HPEN__> HPEN;
typedef Win16Handle<HFONT__> HFONT;
typedef Win16Handle<HICON__> HICON;
typedef Win16Handle<HCURSOR__> HCURSOR;
typedef Win16Handle<HMENU__> HMENU;

/* Holds as long as Win16Handle has no other data member and no virtual function; either would make
   every record that contains a handle larger. */
static_assert(sizeof(HWND) == 2, "handles are 16 bits");

/* Resource names given by number. */
#define MAKEINTRESOURCE(i) ((LPSTR)(std::uintptr_t)(WORD)(i))
#define MAKEINTATOM(i) MAKEINTRESOURCE(i)
/* Tells a number made by MAKEINTRESOURCE from the address of a string by its upper bits, which are
   all 0 for a number. Ask this before reading through a name: RT_BITMAP is the pointer value 2 and
   points at nothing. A null pointer counts as the number 0. */
#define IS_INTRESOURCE(p) ((((std::uintptr_t)(p)) >> 16) == 0)

/* ------------------------------------------------------------------ */
/* Records                                                            */
/* ------------------------------------------------------------------ */

typedef struct tagPOINT {
    INT x;
    INT y;
} POINT, *PPOINT, *NPPOINT, *LPPOINT;

/* The right and bottom edges lie just outside the area: {10, 20, 110, 50} covers 100 by 30 pixels,
   and its last row is 49. */
typedef struct tagRECT {
    INT left;
    INT top;
    INT right;
    INT bottom;
} RECT, *PRECT, *NPRECT, *LPRECT;
typedef const RECT *LPCRECT;

#define MAKEPOINT(l) (*((POINT FAR *)&(l)))

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *NPMSG, *LPMSG;

/* ------------------------------------------------------------------ */
/* Procedures                                                         */
/* ------------------------------------------------------------------ */

/* The generic procedure address; cast to the procedure's own type to call. */
typedef void(CALLBACK *FARPROC)(void);
typedef LRESULT(CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);
/* Differs from WNDPROC only in its return type, which is enough for the compiler to refuse a
   dialog procedure as a class's lpfnWndProc. */
typedef BOOL(CALLBACK *DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK *TIMERPROC)(HWND, UINT, UINT, DWORD);
typedef LRESULT(CALLBACK *HOOKPROC)(INT code, WPARAM wParam, LPMSG lpMsg);

/* ------------------------------------------------------------------ */
/* KERNEL                                                             */
/* ------------------------------------------------------------------ */

/* The application's entry point, called once by the run-time start-up. */
INT PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, INT nCmdShow);

/* Takes and gives the generic FARPROC, so a caller casts twice: its procedure to FARPROC on the
   way in, and the result to DLGPROC, for instance, before DialogBox accepts it. */
FARPROC WINAPI MakeProcInstance(FARPROC lpProc, HINSTANCE hInstance);
void WINAPI FreeProcInstance(FARPROC lpProc);
FARPROC WINAPI GetProcAddress(HINSTANCE hModule, LPCSTR lpszProcName);
HMODULE WINAPI GetModuleHandle(LPCSTR lpszModuleName);

/* Resource types */
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
/* The group types are the single ones plus 11: 1 + 11 for cursors, 3 + 11 for icons. */
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

/* The first of three steps whose types fix their order: FindResource gives an HRSRC, LoadResource
   turns that into an HGLOBAL, and LockResource turns that into a pointer. Leaving one out does not
   compile, as HRSRC and HGLOBAL do not convert to each other. */
HRSRC WINAPI FindResource(HINSTANCE hInstance, LPCSTR lpszName, LPCSTR lpszType);
HGLOBAL WINAPI LoadResource(HINSTANCE hInstance, HRSRC hrsrc);
void FAR *WINAPI LockResource(HGLOBAL hglb);
BOOL WINAPI GlobalUnlock(HGLOBAL hglb);
#define UnlockResource(h) GlobalUnlock(h)
/* FALSE once the resource is freed. */
BOOL WINAPI FreeResource(HGLOBAL hglb);
/* Takes the HRSRC from FindResource, not the loaded handle, so the size can be asked before the
   resource is loaded. */
DWORD WINAPI SizeofResource(HINSTANCE hInstance, HRSRC hrsrc);

INT WINAPI LoadString(HINSTANCE hInstance, UINT idResource, LPSTR lpszBuffer, INT cbBuffer);

INT WINAPI lstrcmp(LPCSTR lpszString1, LPCSTR lpszString2);
INT WINAPI lstrcmpi(LPCSTR lpszString1, LPCSTR lpszString2);
/* No length is passed, so lpszString1 must already have room for the whole source and its
   terminating zero; for lstrcat, for both texts and one zero. */
LPSTR WINAPI lstrcpy(LPSTR lpszString1, LPCSTR lpszString2);
LPSTR WINAPI lstrcat(LPSTR lpszString1, LPCSTR lpszString2);
INT WINAPI lstrlen(LPCSTR lpszString);
LPSTR WINAPI AnsiUpper(LPSTR lpszString);
LPSTR WINAPI AnsiLower(LPSTR lpszString);
/* Formats at most 1024 characters, as the platform's wsprintf does. */
INT FAR wsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, ...);

/* The default is an INT but the result a UINT: a default of -1 comes back as 65535, so cast the
   result to INT before testing it for a negative value. */
UINT WINAPI GetPrivateProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, INT nDefault, LPCSTR lpszFilename);
INT WINAPI GetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault,
                                   LPSTR lpszReturnBuffer, INT cbReturnBuffer, LPCSTR lpszFilename);
BOOL WINAPI WritePrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString,
                                      LPCSTR lpszFilename);

/* The count of milliseconds wraps after about 49.7 days. Measure spans by subtracting DWORDs,
   which stays right across the wrap: from 0xFFFFFFF0 to 0x00000010 gives 0x20, or 32 ms. Comparing
   two counts with < does not. */
DWORD WINAPI GetTickCount(void);

/* ------------------------------------------------------------------ */
/* USER: messages                                                     */
/* ------------------------------------------------------------------ */

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_NEXTDLGCTL 0x0028
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_GETDLGCODE 0x0087
#define WM_KEYFIRST 0x0100
/* Equal to WM_KEYFIRST, as WM_MOUSEMOVE is to WM_MOUSEFIRST. The FIRST and LAST names are bounds
   for a message filter or a range test; used as case labels beside the message they equal, they
   would clash. */
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
/* Down, up and double click follow one another for each button, and the next button starts 3
   higher: 0x0201 + 3 is WM_RBUTTONDOWN, 0x0201 + 6 WM_MBUTTONDOWN. */
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSELAST 0x0209
/* Numbers from here on belong to the window's class, so one number has several meanings: WM_USER +
   0 is DM_GETDEFID to a dialog, STM_SETICON to a static, BM_GETCHECK to a button and EM_GETSEL to
   an edit control. Send such a message only to a window whose class is known. */
#define WM_USER 0x0400

/* WM_ACTIVATE */
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

/* WM_SYSCOMMAND */
#define SC_SIZE 0xF000
/* The codes leave their low four bits 0 because the system may use those bits in the wParam of
   WM_SYSCOMMAND. Mask before comparing: 0xF012 & 0xFFF0 is SC_MOVE. */
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_SCREENSAVE 0xF140
#define SC_HOTKEY 0xF150

/* WM_NCHITTEST and WM_SETCURSOR */
#define HTERROR (-2)
/* The negative codes come out of a WORD as large positive numbers: LOWORD(lParam) shows -1 as
   65535, which does not equal HTTRANSPARENT until it is cast to INT. */
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTBORDER 18

/* WM_MOUSEACTIVATE */
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

/* Key state bits of mouse messages */
#define MK_LBUTTON 0x0001
/* Bits that occur together, so test with &: the left button held with Shift is 0x0005, which
   equals neither constant. */
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

/* Returns 0 for WM_QUIT, which ends the application's message loop; PostQuitMessage is what brings
   that message about. */
BOOL WINAPI GetMessage(LPMSG lpMsg, HWND hwnd, UINT uMsgFilterMin, UINT uMsgFilterMax);
BOOL WINAPI PeekMessage(LPMSG lpMsg, HWND hwnd, UINT uMsgFilterMin, UINT uMsgFilterMax, UINT fuRemove);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
/* Belongs before DispatchMessage in the loop: it makes the WM_CHAR messages out of key presses,
   and without it windows would see WM_KEYDOWN but no characters. */
BOOL WINAPI TranslateMessage(const MSG FAR *lpMsg);
LONG WINAPI DispatchMessage(const MSG FAR *lpMsg);
/* Leaves the message in the queue and returns at once, so the BOOL tells only whether it was
   posted. Where the window procedure's answer is needed, use SendMessage. */
BOOL WINAPI PostMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(INT nExitCode);
/* The number is known only at run time, so it cannot be a case label; compare it with an if before
   the switch. */
UINT WINAPI RegisterWindowMessage(LPCSTR lpsz);
/* Packs the position as x in the low word and y in the high one, both signed: read them with
   (INT)LOWORD and (INT)HIWORD. */
DWORD WINAPI GetMessagePos(void);
LONG WINAPI GetMessageTime(void);

/* ------------------------------------------------------------------ */
/* USER: window classes and windows                                   */
/* ------------------------------------------------------------------ */

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

typedef struct tagWNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    INT cbClsExtra;
    INT cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    /* Either a real brush or a system colour's index plus 1, cast to a handle. The 1 keeps index 0
       apart from the null handle: COLOR_SCROLLBAR is passed as 1, COLOR_WINDOW as 6. */
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASS, *PWNDCLASS, *NPWNDCLASS, *LPWNDCLASS;

ATOM WINAPI RegisterClass(const WNDCLASS FAR *lpwc);
BOOL WINAPI UnregisterClass(LPCSTR lpszClassName, HINSTANCE hInstance);

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
/* WS_BORDER and WS_DLGFRAME together (0x00800000 | 0x00400000), so a nonzero style & WS_CAPTION
   may mean just a border. Compare the masked value with WS_CAPTION itself. */
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
/* Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. Which one is meant depends
   on the window: the group and tab meanings are for controls in a dialog, the boxes for windows
   with a caption. */
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L

/* The cast makes this -32768, the value an INT parameter really holds. Compared with a bare
   0x8000, which is 32768, such a parameter would not match. */
#define CW_USEDEFAULT ((INT)0x8000)

HWND WINAPI CreateWindowEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                           INT x, INT y, INT nWidth, INT nHeight, HWND hwndParent, HMENU hmenu,
                           HINSTANCE hinst, void FAR *lpvCreateParams);
#define CreateWindow(cls, name, style, x, y, cx, cy, parent, menu, inst, param) \
    CreateWindowEx(0L, cls, name, style, x, y, cx, cy, parent, menu, inst, param)
BOOL WINAPI DestroyWindow(HWND hwnd);
BOOL WINAPI IsWindow(HWND hwnd);
LRESULT WINAPI DefWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI CallWindowProc(WNDPROC wndprcPrev, HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

#define GWL_WNDPROC (-4)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWW_HINSTANCE (-6)
/* The negative indexes name fields the system keeps for a window; offsets from 0 up address the
   cbWndExtra bytes of its class. GWW_ names go with the Word functions and GWL_ names with the
   Long ones. */
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)

LONG WINAPI GetWindowLong(HWND hwnd, INT nOffset);
LONG WINAPI SetWindowLong(HWND hwnd, INT nOffset, LONG nVal);
WORD WINAPI GetWindowWord(HWND hwnd, INT nOffset);
WORD WINAPI SetWindowWord(HWND hwnd, INT nOffset, WORD nVal);
HWND WINAPI GetParent(HWND hwnd);
HWND WINAPI GetDesktopWindow(void);
BOOL WINAPI IsChild(HWND hwndParent, HWND hwnd);
void WINAPI SetWindowText(HWND hwnd, LPCSTR lpsz);
INT WINAPI GetWindowText(HWND hwnd, LPSTR lpsz, INT cbMax);
INT WINAPI GetWindowTextLength(HWND hwnd);

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
/* The same number as SW_SHOWNORMAL, so a switch can list only one of the two. */
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

BOOL WINAPI ShowWindow(HWND hwnd, INT nCmdShow);
BOOL WINAPI IsWindowVisible(HWND hwnd);
BOOL WINAPI EnableWindow(HWND hwnd, BOOL fEnable);
BOOL WINAPI IsWindowEnabled(HWND hwnd);
void WINAPI MoveWindow(HWND hwnd, INT x, INT y, INT cx, INT cy, BOOL fRepaint);
void WINAPI GetWindowRect(HWND hwnd, LPRECT lprc);
void WINAPI GetClientRect(HWND hwnd, LPRECT lprc);
/* Changes the point in place, one point a call; a rectangle takes two calls, one for each corner. */
void WINAPI ClientToScreen(HWND hwnd, LPPOINT lppt);
void WINAPI ScreenToClient(HWND hwnd, LPPOINT lppt);
HWND WINAPI WindowFromPoint(POINT pt);

HWND WINAPI GetActiveWindow(void);
HWND WINAPI SetActiveWindow(HWND hwnd);
HWND WINAPI GetFocus(void);
HWND WINAPI SetFocus(HWND hwnd);
/* Sends the mouse messages to hwnd even while the pointer is outside it, so each capture needs its
   ReleaseCapture, usually on the button's release. */
HWND WINAPI SetCapture(HWND hwnd);
void WINAPI ReleaseCapture(void);
HWND WINAPI GetCapture(void);

/* ------------------------------------------------------------------ */
/* USER: painting                                                     */
/* ------------------------------------------------------------------ */

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
} PAINTSTRUCT, *PPAINTSTRUCT, *NPPAINTSTRUCT, *LPPAINTSTRUCT;

/* Fills the record that EndPaint must get back, and the DC in it lives until then. DeleteDC does
   not end it: it returns FALSE for a DC that is not a memory DC. */
HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT FAR *lpps);
void WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT FAR *lpps);
void WINAPI InvalidateRect(HWND hwnd, LPCRECT lprc, BOOL fErase);
void WINAPI ValidateRect(HWND hwnd, LPCRECT lprc);
void WINAPI UpdateWindow(HWND hwnd);
/* Give the DC back with ReleaseDC, passing the same window; DeleteDC refuses this one too. */
HDC WINAPI GetDC(HWND hwnd);
INT WINAPI ReleaseDC(HWND hwnd, HDC hdc);

/* ------------------------------------------------------------------ */
/* USER: timers, hooks, cursor, metrics                               */
/* ------------------------------------------------------------------ */

UINT WINAPI SetTimer(HWND hwnd, UINT idTimer, UINT uTimeout, TIMERPROC tmprc);
BOOL WINAPI KillTimer(HWND hwnd, UINT idTimer);

#define WH_MSGFILTER (-1)
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2

/* Installs lpfn at the head of the chain; returns the hook it displaced. */
HOOKPROC WINAPI SetWindowsHook(INT idHook, HOOKPROC lpfn);
/* Names the hook by its procedure, since SetWindowsHook returns the displaced hook and not a token
   for the new one. Keep that returned value as well: DefHookProc needs the address of the variable
   holding it. */
BOOL WINAPI UnhookWindowsHook(INT idHook, HOOKPROC lpfn);
/* Hands the message on to the next hook of the chain. */
LRESULT WINAPI DefHookProc(INT code, WPARAM wParam, LPMSG lpMsg, HOOKPROC FAR *lplpfnNextHook);
/* What a modal loop calls before it handles a message itself. */
BOOL WINAPI CallMsgFilter(LPMSG lpMsg, INT nCode);

HCURSOR WINAPI SetCursor(HCURSOR hcur);
HCURSOR WINAPI LoadCursor(HINSTANCE hinst, LPCSTR lpszCursor);
/* Works on a count, not a switch: the cursor shows while the count is 0 or more, so two calls with
   FALSE need two with TRUE. */
INT WINAPI ShowCursor(BOOL fShow);
void WINAPI GetCursorPos(LPPOINT lppt);
void WINAPI SetCursorPos(INT x, INT y);
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)

HICON WINAPI LoadIcon(HINSTANCE hinst, LPCSTR lpszIcon);
BOOL WINAPI DrawIcon(HDC hdc, INT x, INT y, HICON hicon);
/* The same number as IDC_ARROW. The two do not clash because LoadIcon and LoadCursor look among
   different resource types. */
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
/* Test this metric before looking for a pen function with GetProcAddress: at 0 there is no module
   to look in. */
#define SM_PENWINDOWS 41
#define SM_DBCSENABLED 42
/* One past the highest index, 42, so a loop over the metrics runs while the index is below it. */
#define SM_CMETRICS 43

INT WINAPI GetSystemMetrics(INT nIndex);

/* ------------------------------------------------------------------ */
/* USER: keyboard                                                     */
/* ------------------------------------------------------------------ */

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
/* The keypad digits are consecutive, so the digit is vkey - VK_NUMPAD0: 0x67 - 0x60 is 7. The
   function keys run the same way from VK_F1: 0x79 - 0x70 + 1 is F10. */
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91

/* The top bit says that the key is down, which makes the INT negative, and the lowest bit is the
   toggle state. Test for < 0: 0x8001 is -32767, down and toggled. */
INT WINAPI GetKeyState(INT vkey);
void WINAPI MessageBeep(UINT uAlert);

/* ------------------------------------------------------------------ */
/* USER: dialog boxes and controls                                    */
/* ------------------------------------------------------------------ */

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
/* The low word of a style belongs to the window's class, while the WS_ bits start at 0x00010000.
   So 0x80 is DS_MODALFRAME for a dialog, SS_NOPREFIX for a static and ES_AUTOHSCROLL for an edit
   control. */
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L

/* WM_GETDLGCODE: what a control wants of the keyboard in a dialog */
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define DWL_MSGRESULT 0
/* The extra bytes a dialog's window carries, with DWL_MSGRESULT as the LONG in bytes 0 to 3. A
   private dialog class asks for at least these 30 and puts its own data from offset 30 on. */
#define DLGWINDOWEXTRA 30

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
/* The high word of the answer to DM_GETDEFID when there is a default button, with its id in the
   low word. Check HIWORD first, since an answer of 0 means no default button. */
#define DC_HASDEFID 0x534B

/* Scroll bar codes (WM_VSCROLL, WM_HSCROLL) */
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
/* Reported again and again while the thumb is dragged; SB_THUMBPOSITION comes once, when it is let
   go. */
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

/* Static controls */
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
/* The kinds are numbers, not bits: 3 is also SS_CENTER | SS_RIGHT. Mask the kind out and compare
   it whole; SS_NOPREFIX is a real flag that is added to it. */
#define SS_ICON 0x00000003L
#define SS_NOPREFIX 0x00000080L
#define STM_SETICON (WM_USER + 0)
#define STM_GETICON (WM_USER + 1)

/* Buttons */
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
/* Button kinds are numbers in the low four bits: this 3 would also pass a bit test for
   BS_DEFPUSHBUTTON or BS_CHECKBOX. Compare style & 0x0F; BS_LEFTTEXT, 0x20, lies outside that mask
   and combines with a kind. */
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_LEFTTEXT 0x00000020L
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define BN_CLICKED 0

/* Edit controls */
#define ES_LEFT 0x00000000L
#define ES_CENTER 0x00000001L
#define ES_RIGHT 0x00000002L
#define ES_MULTILINE 0x00000004L
#define ES_UPPERCASE 0x00000008L
#define ES_LOWERCASE 0x00000010L
#define ES_PASSWORD 0x00000020L
#define ES_AUTOVSCROLL 0x00000040L
#define ES_AUTOHSCROLL 0x00000080L
#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EM_LIMITTEXT (WM_USER + 21)
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

INT WINAPI DialogBox(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc);
/* nResult becomes the return value of the DialogBox call that is waiting, which is how a dialog
   procedure hands its outcome to the caller. */
void WINAPI EndDialog(HWND hwndDlg, INT nResult);
BOOL WINAPI IsDialogMessage(HWND hwndDlg, LPMSG lpmsg);
HWND WINAPI GetDlgItem(HWND hwndDlg, INT idControl);
void WINAPI SetDlgItemText(HWND hwndDlg, INT idControl, LPCSTR lpsz);
INT WINAPI GetDlgItemText(HWND hwndDlg, INT idControl, LPSTR lpsz, INT cbMax);
/* fSigned decides how the 16 bits are read: 0xFFFF is shown as -1 when it is set and as 65535 when
   it is not. */
void WINAPI SetDlgItemInt(HWND hwndDlg, INT idControl, UINT uValue, BOOL fSigned);
/* Reads 0 for a text that is no number in range, and says so in *lpfTranslated. */
UINT WINAPI GetDlgItemInt(HWND hwndDlg, INT idControl, BOOL FAR *lpfTranslated, BOOL fSigned);
LRESULT WINAPI SendDlgItemMessage(HWND hwndDlg, INT idControl, UINT uMsg, WPARAM wParam, LPARAM lParam);
void WINAPI CheckDlgButton(HWND hwndDlg, INT idButton, UINT uCheck);
UINT WINAPI IsDlgButtonChecked(HWND hwndDlg, INT idButton);

/* ------------------------------------------------------------------ */
/* USER: menus, message boxes, help                                   */
/* ------------------------------------------------------------------ */

#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
/* A value of 0 like MF_ENABLED, so neither can be found with &; each is what holds when the
   opposing bits are absent. */
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400

HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL fRevert);
/* uEnable carries two things, the new state and how idEnableItem is to be read: MF_BYPOSITION |
   MF_GRAYED, 0x0401, grays the item at that position, while MF_GRAYED alone takes the number as a
   command id. */
BOOL WINAPI EnableMenuItem(HMENU hmenu, UINT idEnableItem, UINT uEnable);

#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
/* The style is made of separate fields: buttons in the low four bits, the icon in 0x00F0, modality
   in 0xF000. The icon is a number within its field, as 0x30 is also 0x10 | 0x20, so mask with
   0x00F0 and compare. */
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000

/* The button that ended the box; 0 when it could not be shown. */
INT WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle);

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003

BOOL WINAPI WinHelp(HWND hwnd, LPCSTR lpszHelpFile, UINT fuCommand, DWORD dwData);

/* ------------------------------------------------------------------ */
/* GDI                                                                */
/* ------------------------------------------------------------------ */

typedef DWORD COLORREF;
/* Red is the lowest byte here, the reverse of the screen's Pixel: RGB(255, 128, 0) is 0x000080FF,
   while platform::rgb gives 0x00FF8000. A COLORREF must therefore pass through to_pixel, as in
   FillRect, before it is drawn. Each part is cut to a byte, so 256 counts as 0. */
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
/* The WORD cast drops blue before the shift: 0x000080FF becomes 0x80FF and then 0x80. */
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

/* System colours; a class brush of (HBRUSH)(COLOR_xxx + 1) paints in one. */
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
/* The last valid index itself, 20, and not one past it as SM_CMETRICS is; a loop over the colours
   must include it. */
#define COLOR_ENDCOLORS COLOR_BTNHIGHLIGHT

DWORD WINAPI GetSysColor(INT nIndex);

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH

HGDIOBJ WINAPI GetStockObject(INT fnObject);
BOOL WINAPI DeleteObject(HGDIOBJ hgdiobj);
/* Takes bitmaps only; another object or an unknown DC gives a null handle. To draw a bitmap,
   select it into a DC from CreateCompatibleDC and use that as the source of BitBlt. */
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hgdiobj);
/* Returns FALSE and paints nothing for an unknown DC, a null rectangle or a brush handle that
   yields no colour. */
INT WINAPI FillRect(HDC hdc, const RECT FAR *lprc, HBRUSH hbr);

/* The argument is not looked at, so NULL does as well as a window's DC. The new DC is a memory DC,
   the one kind DeleteDC accepts. */
HDC WINAPI CreateCompatibleDC(HDC hdc);
BOOL WINAPI DeleteDC(HDC hdc);

/* Raster operations of BitBlt */
#define SRCCOPY 0x00CC0020L
/* With this and WHITENESS BitBlt fills the rectangle without looking up the source DC, so hdcSrc
   may be null. SRCCOPY needs a valid source, and a code other than these three returns FALSE. */
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L

BOOL WINAPI BitBlt(HDC hdcDest, INT nXDest, INT nYDest, INT nWidth, INT nHeight, HDC hdcSrc, INT nXSrc, INT nYSrc,
                   DWORD dwRop);

/*
 * A bitmap's description, the 14-byte record of the 16-bit platform.  The
 * bits of a device bitmap belong to the device: bmBits, their 32-bit far
 * address, is always 0.
 */
#pragma pack(push, 2)
typedef struct tagBITMAP {
    INT bmType;
    INT bmWidth;
    INT bmHeight;
    /* Bytes in a row, which GetObject reports as width times 4 because its bitmaps have 32 bits a
       pixel: a width of 100 gives 400. */
    INT bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    DWORD bmBits;
} BITMAP, *PBITMAP, *NPBITMAP, *LPBITMAP;
#pragma pack(pop)
/* Four INTs and two BYTEs put bmBits at offset 10. Without the packing to 2 it would be aligned to
   12 and the record would grow to 16 bytes, and GetObject, which copies at most sizeof(BITMAP)
   bytes, would hand out another layout. */
static_assert(sizeof(BITMAP) == 14, "the BITMAP record is 14 bytes");

/* Device-independent bitmaps, as a bitmap resource holds them */
typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    /* A positive height means that the rows are stored from the bottom up, so the first row in
       memory is the lowest of the picture. */
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;
typedef struct tagRGBQUAD {
    /* Blue comes first in memory, so on a little-endian host the four bytes read as 0x00RRGGBB,
       the order of a Pixel and not that of a COLORREF. */
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;
#define BI_RGB 0L

/* Fills the description of an object: for a bitmap, a BITMAP record. */
INT WINAPI GetObject(HGDIOBJ hgdiobj, INT cbBuffer, void FAR *lpvObject);
/* Returns a null handle when the module has no such bitmap, so check the result before selecting
   it. The name may be a string or a MAKEINTRESOURCE number, and the caller ends the bitmap with
   DeleteObject. */
HBITMAP WINAPI LoadBitmap(HINSTANCE hinst, LPCSTR lpszBitmap);

#endif /* ZEMBRAST_WINDOWS_H */
