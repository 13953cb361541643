/* Starts the program of its command line as Explorer starts one: no console and no
   standard handles. Waits for it and exits with its exit status (99: it did not start).
     windows_launch.exe PROGRAM.exe ARGUMENTS...
   Built by windows_window_test.sh as a program of the GUI subsystem, itself without a
   console. */
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR line, int show) {
  (void)instance, (void)previous, (void)show;
  STARTUPINFOW si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES;  // and all three of them null
  PROCESS_INFORMATION pi;
  if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, DETACHED_PROCESS, NULL, NULL, &si, &pi))
    return 99;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD rc = 99;
  GetExitCodeProcess(pi.hProcess, &rc);
  return (int)rc;
}
