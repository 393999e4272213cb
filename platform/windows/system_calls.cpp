#include "platform/windows/system_calls.h"

namespace platform::windows {

namespace {

SystemCalls RealCalls() {
  return SystemCalls{
      .createFile = &::CreateFileA,
      .createFileW = &::CreateFileW,
      .closeHandle = &::CloseHandle,
      .getFileType = &::GetFileType,
      .getFileInformationByHandle = &::GetFileInformationByHandle,
      .getFileInformationByHandleEx = &::GetFileInformationByHandleEx,
      .setFileInformationByHandle = &::SetFileInformationByHandle,
      .getFinalPathNameByHandle = &::GetFinalPathNameByHandleA,
      .getSecurityInfo = &::GetSecurityInfo,
      .getSecurityDescriptorControl = &::GetSecurityDescriptorControl,
      .setSecurityInfo = &::SetSecurityInfo,
      .localFree = &::LocalFree,
      .setFilePointerEx = &::SetFilePointerEx,
      .setEndOfFile = &::SetEndOfFile,
      .getFileSizeEx = &::GetFileSizeEx,
      .lockFileEx = &::LockFileEx,
      .unlockFileEx = &::UnlockFileEx,
      .flushFileBuffers = &::FlushFileBuffers,
      .readFile = &::ReadFile,
      .writeFile = &::WriteFile,
      .getStdHandle = &::GetStdHandle,
      .multiByteToWideChar = &::MultiByteToWideChar,
      .sleep = &::Sleep,
  };
}

}  // namespace

SystemCalls& Os() {
  static SystemCalls calls = RealCalls();
  return calls;
}

}  // namespace platform::windows
