'use strict';
// Runs after `npm install`: puts this platform's quarn executable in place of the launcher
// bin/quarn, so that node_modules/.bin/quarn runs it without starting Node. Never fails the
// install: whatever goes wrong, the launcher stays and explains at run time.

const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { findBinary } = require('./lib/platform.js');

function replaceLauncher() {
  // npm links node_modules/.bin/quarn to this package's bin/quarn. Other package managers
  // may write a shim that starts that file with node, which an executable in its place
  // would break; the launcher serves them.
  const agent = (process.env.npm_config_user_agent || '').split(' ')[0];
  if (!agent.startsWith('npm/')) return `kept the launcher for ${agent || 'an unknown installer'}`;
  const found = findBinary();
  if (!found.binary) return `kept the launcher: ${found.message}`;
  // The executable must start here before it replaces anything.
  const probe = spawnSync(found.binary, ['--help'], { stdio: 'ignore', timeout: 30000 });
  if (probe.error || probe.status !== 0) {
    return `kept the launcher: ${found.binary} does not run here`;
  }

  const launcher = path.join(__dirname, 'bin', 'quarn');
  const staged = `${launcher}.${process.pid}.tmp`;
  try {
    // A hard link costs no space; a copy serves across file systems. Renaming the staged
    // file over the launcher replaces the name only, so a package store that hard-links
    // the launcher into many projects keeps its own copy.
    try {
      fs.linkSync(found.binary, staged);
    } catch (error) {
      fs.copyFileSync(found.binary, staged);
      fs.chmodSync(staged, 0o755);
    }
    fs.renameSync(staged, launcher);
  } catch (error) {
    try {
      fs.unlinkSync(staged);
    } catch (ignored) {
      // Nothing was staged.
    }
    return `kept the launcher: ${error.message}`;
  }
  return null;
}

// npm shows an install script's output only with --foreground-scripts.
const problem = replaceLauncher();
if (problem) console.error(`quarn: ${problem}`);
