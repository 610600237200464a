#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A small file system of a test's own (full, or without free inodes, or read-only), as a user's disk meets the
// program: the action runs in a forked child with a mount namespace of its own (a user namespace too, mapped onto
// this user, when the test does not run as root), with a fresh tmpfs mounted at mountPoint with options
// ("size=1m,nr_inodes=16"). The child must not touch the test's Qt objects beyond plain file and settings work.
namespace SmallFileSystem
{

// What run returns when the namespace or the mount could not be had (the test then skips).
constexpr char kNoMount = 99;

// Returns what the action returned, or kNoMount. What the child writes on its standard output goes to output,
// when given.
char run(const QString &mountPoint, const QString &options, const std::function<char()> &action,
         QByteArray *output = nullptr);

// Takes every block of the file system at mountPoint (one file written until the disk refuses), leaving inodes.
void fillBlocks(const QString &mountPoint);
// Takes every inode of the file system at mountPoint (empty files), leaving blocks.
void fillInodes(const QString &mountPoint);

} // namespace SmallFileSystem
