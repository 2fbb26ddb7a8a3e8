// Test helper: adds the PEM certificate named by its argument to the current user's trusted
// root store, so that WinHTTP under wine accepts a test CA's server certificates.
#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string pem = text.str();
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                            nullptr))
    return 3;
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr,
                            nullptr))
    return 3;
  if (!CertAddEncodedCertificateToSystemStoreA("Root", der.data(), size)) {
    std::fprintf(stderr, "cannot add: %lu\n", GetLastError());
    return 1;
  }
  return 0;
}
