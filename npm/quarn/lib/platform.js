'use strict';
// Which package carries the quarn executable for a platform, and where it is installed.

const path = require('path');

// `${process.platform}-${process.arch}` -> the platform package and its executable.
const PACKAGES = {
  'darwin-arm64': { name: '@quarn/darwin-arm64', binary: 'bin/quarn' },
  'darwin-x64': { name: '@quarn/darwin-x64', binary: 'bin/quarn' },
  'linux-arm64': { name: '@quarn/linux-arm64', binary: 'bin/quarn' },
  'linux-x64': { name: '@quarn/linux-x64', binary: 'bin/quarn' },
  'win32-x64': { name: '@quarn/win32-x64', binary: 'bin/quarn.exe' },
};

const BUILD_FROM_SOURCE =
  'build it from source with CMake and a C++20 compiler (see the README of the quarn repository)';

// The Linux packages hold glibc executables. Asked only when something went wrong: the
// process report takes several milliseconds.
function isMusl(platform = process.platform) {
  if (platform !== 'linux' || !process.report) return false;
  const header = process.report.getReport().header;
  return !header.glibcVersionRuntime;
}

function unsupportedMessage(platform = process.platform, arch = process.arch) {
  const musl = isMusl(platform) ? ' (musl libc)' : '';
  return `quarn: no prebuilt quarn for ${platform}-${arch}${musl}; ${BUILD_FROM_SOURCE}.`;
}

// { binary } for the platform, or { message } saying why there is none. Every package
// manager's node_modules layout (npm, yarn and bun hoisting it beside quarn, pnpm linking
// it beside quarn's real directory) puts the platform package two levels above this file's
// directory; elsewhere Node's resolution finds it.
function findBinary(platform = process.platform, arch = process.arch) {
  const entry = PACKAGES[`${platform}-${arch}`];
  if (!entry) return { message: unsupportedMessage(platform, arch) };
  const beside = path.join(__dirname, '..', '..', entry.name, entry.binary);
  if (require('fs').existsSync(beside)) return { binary: beside };
  let manifest;
  try {
    manifest = require.resolve(`${entry.name}/package.json`);
  } catch (error) {
    if (isMusl(platform)) return { message: unsupportedMessage(platform, arch) };
    return {
      message:
        `quarn: the package ${entry.name} is not installed; reinstall quarn without ` +
        `--omit=optional or --no-optional, or ${BUILD_FROM_SOURCE}.`,
    };
  }
  return { binary: path.join(path.dirname(manifest), entry.binary) };
}

module.exports = { PACKAGES, findBinary, isMusl, unsupportedMessage };
