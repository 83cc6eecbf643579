// The MinGW C runtimes expand wildcards in the command line when built or linked to:
// mingw-w64 reads _dowildcard, the older MinGW runtime _CRT_glob. Both are set here,
// so the drive argument reaches the tool exactly as typed, however the toolchain was
// configured.
#ifdef _WIN32
extern "C" {
int _dowildcard = 0;
int _CRT_glob = 0;
}
#endif
