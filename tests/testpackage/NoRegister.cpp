// A DLL that is no package: it exports something, but no Register.
extern "C" __declspec(dllexport) int NotRegister() { return 1; }
