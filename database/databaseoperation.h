#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVector2D>
#include <QVector3D>

#include <functional>

#include "database/sqlitedatabasehelper.h"
#include "datafiles/fileheader.h"
#include "datafiles/grdatafilerecord.h"
#include "datafiles/grdatainfo.h"
#include "datafiles/grrockdescinfo.h"
#include "datafiles/rockdescinfo.h"
#include "datafiles/rockdesctempinfo.h"

class QSqlError;
class QSqlQuery;
class QSqlRecord;
class QSqlTableModel;

// The only gateway to the project database: the seven table kinds and their names, the tables'
// life and models, the hole-file index, marks and templates, sample tables, depth recalculation and
// the migration of tables written by earlier versions.
//
// Table types: 0 "table_primary_info", 1 "table_primary_rock_desc_temp", and for the current data
// file 2 "_rock", 3 "_pixel", 4 "_videoh", 5 "_grdata", 6 "_grrock" (each "table_" + base + suffix).
class DataBaseOperation : public SqliteDataBaseHelper
{
    Q_OBJECT
public:
    enum TableType {
        TablePrimaryInfo = 0,
        TableRockDescTemp = 1,
        TableRock = 2,
        TablePixel = 3,
        TableVideoH = 4,
        TableGrData = 5,
        TableGrRock = 6,
    };

    DataBaseOperation();
    // An operation object on a connection of its own, registered under connectionName: for a thread other than
    // the window's (see SqliteDataBaseHelper).
    explicit DataBaseOperation(const QString &connectionName);
    ~DataBaseOperation() override;

    // --- connection and schema ---
    void init();
    void setCurrentHoleFile(const QString &path);
    QString getCurrentHoleFile() const { return m_strCurrentFilePath; }
    QString getTableName(int type) const;
    bool isDataTableExist(int type);
    bool isTableEmpty(int type);
    // Column names of a table type in schema order, without "id".
    static const QStringList &columnNames(int type);
    // The base name of a data file as it appears in its table names.
    static QString tableBaseName(const QString &path);
    // Whether two data files would share their tables: SQLite table names ignore ASCII case, so
    // "K12" and "k12" clash. Duplicate checks on data files use this.
    static bool isSameTableBase(const QString &pathA, const QString &pathB);
    // The same test on two table base names (SQLite ignores ASCII case in table names).
    static bool isSameTableName(const QString &a, const QString &b);

    // What a file chosen as the project is. SQLite is not let near a file that is not an SQLite database, nor one
    // with a write-ahead log beside it; an SQLite database is read as any reader reads it, under its locks, so that
    // a write cut short (a rollback journal left by a kill) is rolled back first and a write under way elsewhere
    // is waited for a moment: half-written pages are never judged.
    enum ProjectFileKind {
        NewProjectFile,      // no file, or an empty one (also an SQLite file without any table): a new project
        ExistingProject,     // a project of this program: it holds the hole-file index
        NotADatabase,        // not an SQLite database, or one that cannot be read
        ForeignDatabase,     // an SQLite database without the hole-file index: another program's
        WriteAheadLogBeside, // a "-wal" file lies beside it, which opening would fold into the file or delete
        ProjectBusy          // another program is writing it and did not finish within the wait
    };
    static ProjectFileKind inspectProjectFile(const QString &path);

    // --- table lifecycle and models ---
    bool selectTable(int type);
    QSqlTableModel *getTableModel(int type) const;
    bool createDataTable(int type);
    void openDataTable(int type, bool select);
    // Indexes on the depth columns that the display window queries search (the pixel table's depth and
    // pixel_depth, the gamma table's depth), created when missing. Other types need none: true.
    bool ensureDepthIndexes(int type);
    bool dropDataTable(int type);
    void resetRockDescTempTable();
    bool removeGrDataTable();
    void releaseTableModels();
    // One transaction; a failed row or commit rolls everything back and gives false.
    bool insertRockDescTempList(const QList<QSharedPointer<RockDescTempInfo>> &list);
    // The templates become the defaults followed by list, in one transaction: all of them, or (false) the table
    // as it was.
    bool replaceRockDescTempList(const QList<QSharedPointer<RockDescTempInfo>> &list);

    // --- transactions ---
    // Every write below runs in a transaction of its own (a TransactionScope, which takes the project's write lock
    // at once and ends the transaction on every path). Begun inside a transaction that is already open, they make
    // a savepoint within it instead: a caller can thus put several writes into one scope, which then lands whole
    // or not at all; a failed inner write gives false and leaves the outer transaction to its caller (SQLite may
    // have rolled all of it back already, as it does on a full disk).

    // --- hole-file index ---
    // False (the row not stored, lastErrorText saying why) when the insert failed.
    bool insertDrillHoleInfoRow(const FileHeader &header, const QString &filePath);
    QString getHoleFilePath(int row) const;
    void setHoleFilePath(int row, const QString &path);
    // The stored path of each file (found by its old path) changed to the new path at the same place, all in one
    // transaction: every path changes or none. False (lastErrorText saying why) when a statement or the commit
    // fails. The index model is re-read either way.
    bool setHoleFilePaths(const QStringList &oldPaths, const QStringList &newPaths);
    // One column of the index row, in a transaction of its own (or a savepoint); false (lastErrorText saying why)
    // when the row is not in the model or the write failed. The index model is re-read either way.
    bool holeInfoNameChanged(int row, const QString &holeNum);
    bool holeInfoDepthChanged(int row, double depth);
    bool holeInfoDiameterChanged(int row, int diameter);
    void getDrillHoleInfoList(QStringList &holeNums, QVector<double> &diameters, QVector<double> &depths,
                              QStringList &filePaths, QVector<double> &fileSizes, QVector<int> &pixelDepths,
                              QVector<int> &dateTimes) const;
    void getHoleFilePathList(QStringList &filePaths) const;
    // Removes the file's index row and its tables, all or nothing; false (project unchanged) on failure. Given the
    // counts of marks and gamma marks the user was told of, it removes nothing (false, countsChanged set) when the
    // project holds other counts under its write lock: another program stored or deleted one since.
    bool removeHoleFileData(const QString &filePath, int expectedMarks = -1, int expectedGrMarks = -1,
                            bool *countsChanged = nullptr);
    // How many marks and gamma marks the project holds now for the file of path (0 where it has no such table);
    // false when the project could not be read.
    bool holeMarkCounts(const QString &filePath, int *marks, int *grMarks);
    // Whether the data file at path is still in the project as the project file holds it now (not as the models
    // last read it). Removed: neither its index row (found by its table base name) nor its image table is there, as
    // a removal leaves it; TablesMissing: listed, but its image table is gone; InProject: its image table is there
    // (the rows can be read). Unknown when the project could not be read (none open, busy, damaged index): a read
    // that failed for such a reason is no removal.
    enum HoleFilePresence { HoleFileInProject, HoleFileRemoved, HoleFileTablesMissing, HoleFileUnknown };
    HoleFilePresence holeFilePresence(const QString &path);
    // The data file path the project stores now for the file of path's tables (another program may have repaired
    // it since the models were read); empty when the project lists no such file or could not be read.
    QString storedHoleFilePath(const QString &path);

    // --- mark and template records ---
    // Marks are written back from copies of the list this program read: a row is changed or deleted only while
    // the project holds it as it was read (every column, reals exactly as stored), so that another program's
    // change to a mark is never overwritten or removed without a word.
    bool insertRockDescInfoRow(const RockDescInfo &info);
    // The mark is found by its id (the row is used only for a record that has no id). It is written only while
    // the project holds the row as the rock model shows it; otherwise nothing is written (logged).
    void rockDescInfoChanged(int row, const RockDescInfo &info);
    // Writes back the marks of an edited list, copies of the marks in asRead (the list as this program read it,
    // matched by id): a mark equal to its version as read is not written, each other one goes to the row holding
    // its id, all in one transaction. When a mark's row is gone or it has no version as read (missing counts
    // them), or its row holds other values than were read (another program changed it; changed counts them),
    // nothing of the list is stored. False then, or when a statement or the commit fails. The rock model is
    // re-read either way. standing, when given, gets each such row by id as the project holds it now (read in the
    // refused transaction), null for a row that is gone.
    bool updateRockDescInfoRows(const QList<QSharedPointer<RockDescInfo>> &asRead,
                                const QList<QSharedPointer<RockDescInfo>> &marks, int *missing = nullptr,
                                int *changed = nullptr, QHash<int, QSharedPointer<RockDescInfo>> *standing = nullptr);
    // The text of the last failed statement or commit, for a message to the user.
    QString lastErrorText() const { return m_lastErrorText; }
    // Why the last failed statement or commit failed, in the user's words: another program holding the project's
    // lock past the wait, a read-only project, the system's own cause (a full disk, no right to write the project's
    // folder), else the driver's text. Empty when nothing failed.
    QString lastErrorCause() const;
    // Deletes the given marks (as this program read them) in one transaction: all of them or, when a statement or
    // the commit fails or a mark's row holds other values than were read (changed counts them), none. A row that
    // is gone already is no failure. The rock model is re-read either way.
    bool deleteRockDescInfoRows(const QList<QSharedPointer<RockDescInfo>> &asRead, int *changed = nullptr);
    bool getRockDescInfoList(QList<QSharedPointer<RockDescInfo>> &list);
    bool insertGrRockDescInfoRow(const GrRockDescInfo &info);
    // As rockDescInfoChanged, for a gamma mark.
    void grRockDescInfoChanged(int row, const GrRockDescInfo &info);
    // As updateRockDescInfoRows, for the gamma marks (the grrock model is re-read either way).
    bool updateGrRockDescInfoRows(const QList<QSharedPointer<GrRockDescInfo>> &asRead,
                                  const QList<QSharedPointer<GrRockDescInfo>> &marks, int *missing = nullptr,
                                  int *changed = nullptr,
                                  QHash<int, QSharedPointer<GrRockDescInfo>> *standing = nullptr);
    // As deleteRockDescInfoRows, for the gamma marks (the grrock model is re-read either way).
    bool deleteGrRockDescInfoRows(const QList<QSharedPointer<GrRockDescInfo>> &asRead, int *changed = nullptr);
    bool getGrRockDescInfoList(QList<QSharedPointer<GrRockDescInfo>> &list);
    // One row of a mark write: its id, its values as this program read them and the values to store (both in
    // the column order; no values: the row is deleted).
    struct RowWrite {
        int id = 0;
        QVariantList asRead;
        QVariantList values;
    };
    // The current file's marks (gamma marks) as the project holds them now, whatever connection stored them: the
    // table is read again into its model (the model's order) and list becomes its records. A file without the
    // table has none. False (list empty, lastErrorText saying why) when the project cannot be read.
    bool readRockDescInfoList(QList<QSharedPointer<RockDescInfo>> &list);
    bool readGrRockDescInfoList(QList<QSharedPointer<GrRockDescInfo>> &list);
    void getRockDescTempList(QList<QSharedPointer<RockDescTempInfo>> &list);
    bool deleteRockDescTempRow(int id);

    // --- sample tables ---
    // Bulk writers: one transaction per call; a failed row or commit rolls the table back and gives false.
    bool insertPixelDataList(const QVector<int> &pixels, const QVector<int> &encoders, const QVector<double> &depths,
                             const QVector<int> &anglesP, const QVector<int> &anglesR, const QVector<int> &anglesH,
                             const QVector<int> &offsets);
    bool insertVideoHDataList(const QVector<int> &dataIdx, const QVector<int> &encoders, const QVector<double> &depths,
                              const QVector<double> &anglesP, const QVector<double> &anglesR,
                              const QVector<double> &anglesH, const QVector<int> &fileIdx);
    bool insertGrDataList(const QList<QSharedPointer<GrDataFileRecord>> &records);
    void insertPixelDataRow(int pixel, int encoder, double depth, int angleP, int angleR, int angleH, int offset);
    void insertVideoHDataRow(int dataIdx, int encoder, double depth, double angleP, double angleR, double angleH,
                             int fileIdx);
    bool insertGrDataRow(int dataIdx, const QSharedPointer<GrDataFileRecord> &record);
    bool updatePixelDataRow(int index, int pixel, int encoder, double depth, int angleP, int angleR, int angleH,
                            int offset);

    // Readers. getpixelDepthRangeSql and getDepthAngleValue may be called from a worker thread: there
    // they read through that thread's own read-only connection.
    // False (rows 0) when no image row lies between the depths.
    bool getpixelDepthRangeSql(double start_h, double stop_h, int &start_pixel, int &stop_pixel);
    void getDepthAngleValue(int startPixel, int stopPixel, QVector<float> &vecDepth, QVector<QVector3D> &angles);
    // A display window at each scroll step: the row range of [start_h, stop_h] as getpixelDepthRangeSql gives it
    // (0, 0 when no row lies there) and the depths and attitudes of rows start_pixel..stop_pixel as
    // getDepthAngleValue gives them, read on the GUI thread under one lock of the project file. False (logged, rows
    // 0 and nothing appended) when there is no current file or a statement fails; a window without rows is no
    // failure.
    bool getPixelWindow(double start_h, double stop_h, int &start_pixel, int &stop_pixel, QVector<float> &depths,
                        QVector<QVector3D> &angles);
    // The hole's attitude at each of the given image rows, as the rows carry it: row -> (azimuth, inclination) in
    // degrees, as FileOperation::setRowAngles reads a row. Rows that are not stored are left out.
    QHash<int, QVector2D> getRowAttitudes(const QVector<int> &rows);
    void getPixelDataRow(int row, int *lPixel = nullptr, int *lPEC = nullptr, double *dDepth = nullptr,
                         int *sDirection1 = nullptr, int *sDirection2 = nullptr, int *sDirection3 = nullptr,
                         int *sOffset = nullptr);
    void getGrDataIndexRangeSql(double start_h, double stop_h, int &start_idx, int &stop_idx);
    void getVideoIndexRangeSql(double start_h, double stop_h, int &start_idx, int &stop_idx);
    bool getGrDataDepthRange(int &start, int &stop) const;
    // The shallowest and deepest depth (m) of the current file's image rows: where its rows lie, which for a survey
    // added with its recorded depths kept is well below its header's start depth. False (both 0) without rows or
    // when the project cannot be read.
    bool getPixelDepthSpan(double &first, double &last);
    bool getGrDataValueRange(double &minValue, double &maxValue);
    bool getGrData2ValueRange(double &minValue, double &maxValue);
    bool getTempDataValueRange(double &minValue, double &maxValue);
    bool getGrDataInfoList(QList<QSharedPointer<GrDataInfo>> &list, double start_h, double stop_h);
    bool getAllGrDataInfoList(QList<QSharedPointer<GrDataInfo>> &list);
    bool getVideoFileIdxList(QVector<quint8> &fileIdx);
    void getVideoFileIdxRange(QVector<int> &dataIdx, QVector<double> &depths, int fileIdx);

    // --- depth recalculation ---
    // Each false (lastErrorText saying why) when a read, a statement or the commit failed; true when there was
    // nothing to change.
    bool encoderPulseChanged(double startDepth, double oldPulse, double newPulse);
    bool grDataEncoderPulseChanged(double startDepth, double oldPulse, double newPulse);
    bool startDepthChanged(double oldDepth, double newDepth);
    // Replaces whole depth numbers of a description in one pass ("10.250" is not touched inside
    // "110.250", and a replaced number is not replaced again).
    static QString replaceDepthTexts(const QString &text, const QString &oldStart, const QString &newStart,
                                     const QString &oldStop, const QString &newStop);

    // --- schema migrations ---
    void transferRockTableNew();
    void transferGrDataTableNew();
    // Tool number of a stored mark from its point list and description (0 none, 1 gap, 2 attitude, 4 polygon).
    static int descTypeFromMark(const QString &coordPos, const QString &rockDesc);
    // Rewrites the sample indexes of a gamma mark's point list ("n)" items), whole numbers only, in one pass.
    static QString replaceCoordIndexes(const QString &text, int oldStart, int newStart, int oldStop, int newStop);

    // Doubles of the sample tables are stored as their three-decimal text gives them.
    static double round3(double value);
    // A depth (m) read from the project as whole millimetres, halves upward. A project file may hold anything:
    // a depth beyond the deepest hole (or not a number) becomes that limit (or 0) rather than an int overflow.
    static int depthMm(double metres);
    // Texts are stored as empty texts, never as NULL (every column is "not null").
    static QString textValue(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }

private:
    friend class TransactionScope;
    // Begins a transaction (or a savepoint within the open one); false: nothing was begun. finishTransaction: ok
    // commits, and a failed commit or !ok rolls back and gives false, so that nothing of the write stays. Only
    // through a TransactionScope, so that none is left open.
    bool beginTransaction();
    bool finishTransaction(bool ok, const char *what);
    // "table_" and the file's base name: the start of each of its table names.
    static QString tablePrefix(const QString &path);
    // Rows of the table, 0 where it does not exist; failed set when the project could not be read.
    int tableRowCount(const QString &table, bool *failed);
    QSqlTableModel *modelOf(int type) const;
    QSqlTableModel *&modelSlot(int type);
    bool createTableStatements(int type, const QString &name);
    // The index row's model column set to value, stored by the row's file path (holeInfo*Changed).
    bool setHoleInfoColumn(int row, int column, const QVariant &value, const char *who);
    bool execStatement(const QString &sql, const QVariantList &values, int line);
    // Keeps a failure's text, SQLite's code and the system's error number for lastErrorText and lastErrorCause.
    void noteError(const QSqlError &error);
    void clearError();
    // Writes the rows of the table type inside the caller's transaction, each only while the project holds it as
    // it was read. A row that is gone counts in missing when goneIsFailure (else it is passed over), a row that
    // holds other values in changed; after the first of either nothing more is written. False when a statement
    // failed or anything was counted: the caller then rolls back. standing, when given, gets every counted row by
    // id as it is stored now (an empty record for one that is gone).
    bool writeRowsAsRead(int type, const QList<RowWrite> &rows, bool goneIsFailure, int *missing, int *changed,
                         const char *who, QHash<int, QSqlRecord> *standing = nullptr);
    // writeRowsAsRead in a transaction of its own; the type's model is re-read either way.
    bool writeRowsInTransaction(int type, const QList<RowWrite> &rows, bool goneIsFailure, int *missing, int *changed,
                                const char *who, QHash<int, QSqlRecord> *standing = nullptr);
    // Reads a table of the current file again into its model; false (lastErrorText saying why) when the project
    // cannot be read. exists is false, the model untouched, for a table that is not there.
    bool reselectTable(int type, bool *exists);
    bool insertGrDataRecords(const QString &table, const QList<QSharedPointer<GrDataFileRecord>> &records);
    // Inserts n rows into a table inside the caller's transaction; bindRow(row, query, first) binds
    // the row's values from position first on. Stops at the first failed statement.
    bool insertRows(const QString &table, const QStringList &columns, int n,
                    const std::function<void(int, QSqlQuery &, int)> &bindRow);
    bool insertTemplates(const QList<QSharedPointer<RockDescTempInfo>> &list);
    bool indexRange(int type, const QString &column, double start_h, double stop_h, int &first, int &last,
                    bool *failed = nullptr);
    // The depth-angle rows of the pixel table named table (quoted) appended; false when the statement failed.
    bool readDepthAngles(const QString &table, int startPixel, int stopPixel, QVector<float> &depths,
                         QVector<QVector3D> &angles);
    // The texts of the pixel table's window statements, built once per table (GUI thread only).
    void updatePixelWindowSql(const QString &table);
    bool columnRange(const QString &column, double &minValue, double &maxValue);
    bool updateDepthPass(int type, const QString &sourceColumn, const std::function<double(const QVariant &)> &compute,
                         const char *timingMessage, bool *selectOk);
    void updateModelRecordById(int type, int row, int id, const QVariantList &values, const char *who, bool logSuccess);
    bool addColumn(const QString &table, const QString &column, const QString &decl);
    QString tableCreateText(const QString &table);
    bool migrateRockTable(const QString &table, int version);
    bool migrateGrDataTable(const QString &table);
    // The shallowest and deepest depth (m) of the current file's image rows; both 0 (false) without rows.
    bool imageDepthRange(double &low, double &high);
    // The depth of the last row of the file's pixel table (the survey's bottom); stored when it has none.
    double lastRowDepth(const QString &filePath, double stored) const;

    QSqlTableModel *pModelDrillHole = nullptr;
    QSqlTableModel *pModelRockDescTemp = nullptr;
    QSqlTableModel *pModelRockProperty = nullptr;
    QSqlTableModel *pModelVideoH = nullptr;
    QSqlTableModel *pModelGrInfo = nullptr;
    QSqlTableModel *pModelGrRockInfo = nullptr;
    QString m_strCurrentFilePath;
    QString m_strTableNames[7];
    QString m_lastErrorText;
    int m_lastErrorCode = 0;   // SQLite's primary result code of the last failure, 0 when not known
    int m_lastSystemError = 0; // the system's error number of the last failure, 0 when none
    // Transactions open on the connection: 0 none, 1 a transaction, more its savepoints.
    int m_transactionDepth = 0;
    // The pixel table the window statement texts below were built for.
    QString m_windowSqlTable;
    QString m_pixelRangeSql;
    QString m_pixelRowsSql;

public:
    // --- mark import ---
    // Deletes the marks of asRead (as this program read them) and appends the new marks (new ids) in one
    // transaction: when any statement or the commit fails, or an old mark's row holds other values than were
    // read (another program changed it; changed counts them), the table keeps its old marks. An old mark whose
    // row is gone already is no failure. The rock model is re-read either way.
    bool replaceRockDescInfoRows(const QList<QSharedPointer<RockDescInfo>> &asRead,
                                 const QList<QSharedPointer<RockDescInfo>> &marks, int *changed = nullptr);
};
