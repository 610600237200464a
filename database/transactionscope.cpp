/*
 * m_open carries the state: set by a successful begin and cleared before finishTransaction runs,
 * so neither a second finish nor the destructor ends the transaction again.
 */
#include "database/transactionscope.h"

#include "database/databaseoperation.h"

TransactionScope::TransactionScope(DataBaseOperation &db, const char *what) : m_db(db), m_what(what)
{
    m_open = m_db.beginTransaction();
}

TransactionScope::~TransactionScope()
{
    if (m_open)
        m_db.finishTransaction(false, m_what);
}

bool TransactionScope::finish(bool ok)
{
    if (!m_open)
        return false;
    m_open = false;
    return m_db.finishTransaction(ok, m_what);
}
