// The Windows C runtime of MinGW expands wildcards in the command line unless told
// not to; the drive argument must reach the tool exactly as typed.
#ifdef _WIN32
extern "C" {
int _CRT_glob = 0;
}
#endif
