#include "service/storage/database.h"

namespace cvn::service {

Database::Transaction::Transaction(Database& db) : m_db(db), m_lease(db.lock())
{
    m_nested = m_db.transactionDepth() > 0;
    m_db.runScript(m_nested ? "SAVEPOINT nested" : m_db.beginTransaction());
    ++m_db.transactionDepth();
}

Database::Transaction::~Transaction()
{
    if (m_done)
        return;
    --m_db.transactionDepth();
    try {
        m_db.runScript(m_nested ? "ROLLBACK TO nested; RELEASE nested" : "ROLLBACK");
    } catch (const DatabaseError&) {
        // Nothing more can be done: both databases roll back a transaction whose
        // connection failed or ended.
    }
}

void Database::Transaction::commit()
{
    m_db.runScript(m_nested ? "RELEASE nested" : "COMMIT");
    m_done = true;
    --m_db.transactionDepth();
}

} // namespace cvn::service
