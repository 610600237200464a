#pragma once

class DataBaseOperation;

// One write transaction of a DataBaseOperation (a savepoint inside one that is already open), begun by the
// constructor and ended on every path: finish(ok) commits or rolls back, and a scope left without finish (an early
// return, a refusal found under the write lock) rolls back. A transaction left open would keep the project's write
// lock against every other program, and this connection's later writes would land inside it, shown as stored and
// lost when the project closes.
class TransactionScope
{
public:
    // what names the write in the log.
    TransactionScope(DataBaseOperation &db, const char *what);
    ~TransactionScope();
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

    // False: nothing was begun (the project could not be locked, lastErrorText says why) and nothing is to be
    // finished.
    bool isBegun() const { return m_open; }
    // Commits when ok, else rolls back; true only when committed (released, inside an outer transaction). False
    // when nothing was begun or it was finished already.
    bool finish(bool ok);

private:
    DataBaseOperation &m_db;
    const char *m_what;
    bool m_open = false;
};
