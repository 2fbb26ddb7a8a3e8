'use strict';
// Which package carries the quarn executable for this machine, and where it is. Shared by the
// launcher (bin/quarn) and the install script (install.js).

const path = require('path');

const PACKAGES = {
  'darwin-arm64': '@quarn/darwin-arm64',
  'darwin-x64': '@quarn/darwin-x64',
  'linux-arm64': '@quarn/linux-arm64',
  'linux-x64': '@quarn/linux-x64',
};

const BUILD_FROM_SOURCE =
  'build it from source with CMake and a C++20 compiler (see the README of the quarn repository)';

// The Linux packages hold glibc executables. Asked only when something went wrong: the
// process report takes several milliseconds.
function isMusl() {
  if (process.platform !== 'linux' || !process.report) return false;
  const header = process.report.getReport().header;
  return !header.glibcVersionRuntime;
}

function describe() {
  return `${process.platform}-${process.arch}${isMusl() ? ' (musl libc)' : ''}`;
}

function unsupportedMessage() {
  return `quarn: no prebuilt quarn for ${describe()}; ${BUILD_FROM_SOURCE}.`;
}

// { binary } for this machine, or { message } saying why there is none.
function findBinary() {
  const name = PACKAGES[`${process.platform}-${process.arch}`];
  if (!name) return { message: unsupportedMessage() };
  let manifest;
  try {
    manifest = require.resolve(`${name}/package.json`);
  } catch (error) {
    if (isMusl()) return { message: unsupportedMessage() };
    return {
      message:
        `quarn: the package ${name} is not installed; reinstall quarn without ` +
        `--omit=optional or --no-optional, or ${BUILD_FROM_SOURCE}.`,
    };
  }
  return { binary: path.join(path.dirname(manifest), 'bin', 'quarn') };
}

module.exports = { findBinary, isMusl, unsupportedMessage };
