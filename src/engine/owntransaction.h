#pragma once

#include "common/errors.h"
#include "engine/database.h"

namespace dorvane {

// Starts a transaction of a database unless one runs already; the one
// started is ended by commit or, when the scope is left without it, rolled
// back (a folder of table files through its journal).  A transaction the
// caller runs already is left to the caller.
class OwnTransaction
{
public:
    explicit OwnTransaction(Database &db) : m_db(db), m_own(!db.inTransaction())
    {
        if (m_own)
            m_db.startTransaction();
    }
    ~OwnTransaction()
    {
        if (m_own && m_db.inTransaction()) {
            try {
                m_db.rollback();
            } catch (const Error &) {
            }
        }
    }
    OwnTransaction(const OwnTransaction &) = delete;
    OwnTransaction &operator=(const OwnTransaction &) = delete;
    void commit()
    {
        if (m_own)
            m_db.commit();
    }
    // Whether this scope started the transaction (not the caller).
    bool owns() const { return m_own; }

private:
    Database &m_db;
    bool m_own;
};

} // namespace dorvane
