/*
 * Runs the pool's Migrate against a real database and a folder of SQL files that the test writes
 * itself. SetUp makes both; a test puts numbered files into the folder, opens a pool as the
 * database's ordinary user or as a login with data rights alone, and calls Migrate. The outcome is
 * read back through db_, outside the pool: the rows that the files wrote, and the rows of
 * schema_migrations. Files and records last from one call of Migrate to the next within a test,
 * which is how skipping and running again are told apart.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/mysql/pool_fixture.hpp"

namespace platform::mysql {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace fs = std::filesystem;

// A database with the tables of schema.sql only, as an install from before the migrations
// has it, and a folder of migration files of the test's own.
class MigrateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    bool skip = false;
    db_ = test_support::TestDatabase::Create(&why, &skip, /*migrated=*/false);
    // Create sets skip when the test should be passed over; a failure without it fails the test
    // below.
    if (!db_ && skip) GTEST_SKIP() << why;
    ASSERT_TRUE(db_) << why;
    // The process id and the test's name keep tests that run side by side out of each other's
    // folder.
    dir_ = fs::temp_directory_path() /
           ("migrations-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // Logins belong to the server, not to one database, so this one is dropped by hand. user_ is
    // empty unless DataOnlyPool ran, which also keeps a null db_ from being used after a skipped
    // SetUp.
    if (!user_.empty()) (void)db_->Exec("DROP USER IF EXISTS " + user_ + "@'127.0.0.1'");
    fs::remove_all(dir_);
  }

  // The temporary stream closes at the end of the statement, so the text is on disk before Migrate
  // reads it. An existing file is overwritten, which is how a test mends one.
  void File(const std::string& name, const std::string& sql) { std::ofstream(dir_ / name) << sql; }

  // Gives null after recording the failure, so callers assert on the pool before using it.
  std::shared_ptr<Pool> PoolAs(Config config) {
    auto pool = Pool::Open(std::move(config));
    EXPECT_TRUE(pool) << pool.error().Text();
    return pool ? *pool : nullptr;
  }
  std::shared_ptr<Pool> OwnerPool() { return PoolAs(ConfigOf(db_->Settings())); }

  // A login that may read and write rows but change no table.
  std::shared_ptr<Pool> DataOnlyPool() {
    // Set before the login is created, so that TearDown drops it even when the GRANT fails.
    user_ = "data_" + std::to_string(getpid());
    const std::string db = db_->Settings().name;
    EXPECT_EQ("", db_->Exec("CREATE USER " + user_ +
                            "@'127.0.0.1' IDENTIFIED BY 'pw'; GRANT "
                            "SELECT, INSERT, UPDATE, DELETE ON `" +
                            db + "`.* TO " + user_ + "@'127.0.0.1'"));
    Config config = ConfigOf(db_->Settings());
    config.user = user_;
    config.password = "pw";
    return PoolAs(config);
  }

  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> out;
    // A NULL becomes the word "NULL", which keeps it apart from an empty text.
    for (const auto& row : db_->Query(sql)) out.push_back(row[0].value_or("NULL"));
    return out;
  }
  std::vector<std::string> Recorded() {
    // The row with version 'lock' stands for no file, so it is left out. A file shows as "0001
    // 0001_first.sql".
    return Column(
        "SELECT CONCAT(version, ' ', name) FROM schema_migrations WHERE version <> "
        "'lock' ORDER BY version");
  }

  std::unique_ptr<test_support::TestDatabase> db_;
  fs::path dir_;
  std::string user_;
};

TEST_F(MigrateTest, PendingFilesRunInTheOrderOfTheirNumbersOnceEach) {
  // Written before 0001 and inserting into the table that 0001 creates, so running the files in
  // the order they were written would fail.
  File("0002_second.sql",
       "ALTER TABLE article ADD COLUMN IF NOT EXISTS extra INT NULL;\n"
       "INSERT INTO runs VALUES ('0002');\n");
  File("0001_first.sql",
       "-- the table the later files write to\n"
       "CREATE TABLE IF NOT EXISTS runs (v VARCHAR(8));\nINSERT INTO runs VALUES ('0001');");
  File("notes.txt", "not SQL");
  auto pool = OwnerPool();
  ASSERT_TRUE(pool);

  ASSERT_EQ(pool->Migrate(dir_).Text(), "");
  EXPECT_THAT(Column("SELECT v FROM runs"), ElementsAre("0001", "0002"));
  EXPECT_THAT(Recorded(), ElementsAre("0001 0001_first.sql", "0002 0002_second.sql"));
  EXPECT_THAT(Column("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
                     db_->Settings().name +
                     "' AND TABLE_NAME = 'article' AND COLUMN_NAME = "
                     "'extra'"),
              ElementsAre("1"));

  File("0003_third.sql", "INSERT INTO runs VALUES ('0003')");
  // Only 0003 is new to the first call, and nothing to the second; a repeated file would add a
  // second row to runs.
  ASSERT_EQ(pool->Migrate(dir_).Text(), "");
  ASSERT_EQ(pool->Migrate(dir_).Text(), "");
  EXPECT_THAT(Column("SELECT v FROM runs"), ElementsAre("0001", "0002", "0003"));
}

TEST_F(MigrateTest, AFailedFileIsNamedWithTheServersErrorAndRunsAgainOnceMended) {
  File("0001_table.sql", "CREATE TABLE IF NOT EXISTS runs (v VARCHAR(8))");
  // The third statement fails after the first two have run. The file gets no record, so the next
  // Migrate takes it again from its start, and CREATE TABLE must then bear meeting its own table.
  File("0002_broken.sql",
       "CREATE TABLE IF NOT EXISTS other (id INT);\nINSERT INTO runs VALUES ('ok');\nSELEC 1;");
  auto pool = OwnerPool();
  ASSERT_TRUE(pool);

  const std::string err = pool->Migrate(dir_).Text();
  EXPECT_THAT(err, StartsWith("migration 0002_broken.sql: Error 1064: "));
  EXPECT_THAT(err, HasSubstr("SELEC 1"));
  EXPECT_THAT(Recorded(), ElementsAre("0001 0001_table.sql"));

  File("0002_broken.sql", "CREATE TABLE IF NOT EXISTS other (id INT);\nSELECT 1;");
  ASSERT_EQ(pool->Migrate(dir_).Text(), "");
  EXPECT_THAT(Recorded(), ElementsAre("0001 0001_table.sql", "0002 0002_broken.sql"));
}

// With every file recorded, a login with data rights alone starts as before: the runner sends
// no DDL. With a file pending it is told which right it lacks.
TEST_F(MigrateTest, NothingPendingNeedsNoRightBeyondDataAndAPendingFileNamesTheMissingRight) {
  auto data = DataOnlyPool();
  ASSERT_TRUE(data);
  File("0001_table.sql", "CREATE TABLE IF NOT EXISTS runs (v VARCHAR(8))");
  // schema_migrations does not exist yet, so the refusal comes from creating it, before 0001 is
  // reached.
  EXPECT_THAT(data->Migrate(dir_).Text(),
              AllOf(StartsWith("migrations: creating schema_migrations: Error 1142: CREATE "
                               "command denied"),
                    HasSubstr("(the login lacks the CREATE right)")));

  auto owner = OwnerPool();
  ASSERT_TRUE(owner);
  ASSERT_EQ(owner->Migrate(dir_).Text(), "");
  // The same login passes now, because the owner's run made the table and recorded 0001.
  EXPECT_EQ(data->Migrate(dir_).Text(), "");

  File("0002_index.sql", "ALTER TABLE article ADD COLUMN IF NOT EXISTS extra INT NULL");
  EXPECT_THAT(data->Migrate(dir_).Text(),
              AllOf(StartsWith("migration 0002_index.sql: Error 1142: ALTER command denied"),
                    HasSubstr("(the login lacks the ALTER right)")));
  EXPECT_THAT(Recorded(), ElementsAre("0001 0001_table.sql"));
}

// Two processes that start together take turns: the second waits for the first, then finds
// nothing left to run, so a file that is not safe to run twice still runs once.
TEST_F(MigrateTest, TwoProcessesStartingTogetherRunEachFileOnce) {
  // The sleep keeps the first run busy while the second starts, and the plain INSERT would leave
  // two rows if both ran the file.
  File("0001_counted.sql",
       "CREATE TABLE IF NOT EXISTS runs (n INT);\nDO SLEEP(0.5);\nINSERT INTO runs VALUES (1);");
  auto first = OwnerPool();
  auto second = OwnerPool();
  ASSERT_TRUE(first && second);
  std::string errors[2];
  {
    // Each thread writes its own element, and both are joined at the closing brace, before errors
    // is read.
    std::jthread a([&] { errors[0] = first->Migrate(dir_).Text(); });
    std::jthread b([&] { errors[1] = second->Migrate(dir_).Text(); });
  }
  EXPECT_EQ(errors[0], "");
  EXPECT_EQ(errors[1], "");
  EXPECT_THAT(Column("SELECT COUNT(*) FROM runs"), ElementsAre("1"));
  EXPECT_THAT(Recorded(), ElementsAre("0001 0001_counted.sql"));
}

TEST_F(MigrateTest, FileNamesMustBeNumberedOnceEach) {
  auto pool = OwnerPool();
  ASSERT_TRUE(pool);
  File("1_short.sql", "SELECT 1");
  EXPECT_EQ(pool->Migrate(dir_).Text(), "migration 1_short.sql: the name must be NNNN_name.sql");
  // Removed so that the next error can only come from the two files sharing 0001.
  fs::remove(dir_ / "1_short.sql");
  File("0001_a.sql", "SELECT 1");
  File("0001_b.sql", "SELECT 1");
  EXPECT_EQ(pool->Migrate(dir_).Text(),
            "migrations 0001_a.sql and 0001_b.sql have the same number");
}

// Without its folder the schema would be unknown: the folder is named whole.
TEST_F(MigrateTest, AMissingFolderIsAnErrorNamingItWhole) {
  auto pool = OwnerPool();
  ASSERT_TRUE(pool);
  const fs::path cwd = fs::current_path();
  // The relative path starts from here, so ".." is the parent of dir_ and the error must show the
  // resolved path, not the text passed in.
  fs::current_path(dir_);
  const std::string err = pool->Migrate("../absent/migrations").Text();
  // Put back before the check, as the working folder is shared by the whole process and TearDown
  // removes dir_.
  fs::current_path(cwd);
  EXPECT_EQ(err, "migrations in " + (dir_.parent_path() / "absent" / "migrations").string() +
                     ": No such file or directory");
}

}  // namespace
}  // namespace platform::mysql
