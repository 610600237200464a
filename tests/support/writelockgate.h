#pragma once

// Holds the first connection that takes the write lock (BEGIN IMMEDIATE) after arm() inside its transaction, at its
// next statement, until another connection asks for the lock, release() is called or the gate goes: a test can then
// act while that connection holds the project, whatever the speed of the machine. Every SQLite connection opened
// while the gate lives passes through it (those opened before it are not seen). One at a time.
class WriteLockGate
{
public:
    WriteLockGate();
    ~WriteLockGate();
    WriteLockGate(const WriteLockGate &) = delete;
    WriteLockGate &operator=(const WriteLockGate &) = delete;

    static void arm();
    // Until the first connection holds the lock inside its transaction (within the wait limit).
    static bool waitForHolder();
    // Whether it holds it now, held by the gate.
    static bool isHolding();
    // Lets the held connection go on.
    static void release();
};
