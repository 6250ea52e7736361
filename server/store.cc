/*
 * Keeps the player service's accounts, sessions, catalogue, purchases, point ledger, point cards,
 * devices, import records and install identities in one SQLite file. Each public method leases a
 * pooled connection through Acquire, and the Lease hands it back when it goes out of scope.
 * Methods that read a balance and then change it run inside an ImmediateTransaction, so the check
 * and the write cannot interleave with another writer. In this file users.points changes only
 * through AddLedger, which also writes a ledger row; that is why LedgerConsistent can demand that
 * each balance equals its ledger sum. The constructor prepares the file, the schema and the
 * session secret before any other call.
 */
#include "store.h"

#include <chrono>
#include <utility>

#include "core/library/sqlite_connection.h"
#include "crypto.h"

namespace miravon::service {

namespace {

// Every statement uses IF NOT EXISTS, so the schema runs at each start without touching existing
// data. The CHECK clauses make SQLite reject any write that would leave points, a price or a
// device bonus below zero. The purchases key stops the same user owning the same item twice. The
// list_songs key stops a song appearing twice in one list. COLLATE NOCASE makes email uniqueness
// and email lookups ignore ASCII letter case.
constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users(
  id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE, nickname TEXT NOT NULL,
  salt TEXT NOT NULL, hash TEXT NOT NULL, iterations INTEGER NOT NULL,
  points INTEGER NOT NULL CHECK(points >= 0), banned INTEGER NOT NULL DEFAULT 0,
  has_space INTEGER NOT NULL DEFAULT 1, install_bonus_taken INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sessions(
  token TEXT PRIMARY KEY, hash TEXT NOT NULL, user_id INTEGER NOT NULL, created INTEGER NOT NULL,
  last_used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS albums(
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, artist TEXT NOT NULL,
  price INTEGER NOT NULL CHECK(price >= 0), image TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS songs(
  id INTEGER PRIMARY KEY, title TEXT NOT NULL, artist TEXT NOT NULL,
  album_id INTEGER NOT NULL DEFAULT 0, price INTEGER NOT NULL CHECK(price >= 0),
  file TEXT NOT NULL, lyric TEXT NOT NULL DEFAULT '', length_s INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS purchases(
  user_id INTEGER NOT NULL, kind TEXT NOT NULL, item_id INTEGER NOT NULL,
  PRIMARY KEY(user_id, kind, item_id));
CREATE TABLE IF NOT EXISTS ledger(
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, delta INTEGER NOT NULL, reason TEXT NOT NULL,
  at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS lists(id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS list_songs(
  list_id INTEGER NOT NULL, song_id INTEGER NOT NULL, position INTEGER NOT NULL,
  PRIMARY KEY(list_id, song_id));
CREATE TABLE IF NOT EXISTS cards(code TEXT PRIMARY KEY, points INTEGER NOT NULL, used_by INTEGER);
CREATE TABLE IF NOT EXISTS devices(
  mid TEXT PRIMARY KEY, name TEXT NOT NULL, bonus_points INTEGER NOT NULL CHECK(bonus_points >= 0),
  skin TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS imports(
  key TEXT PRIMARY KEY, item_id INTEGER NOT NULL, digest TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS installs(
  id TEXT PRIMARY KEY, created INTEGER NOT NULL, confirmed INTEGER NOT NULL DEFAULT 0,
  runtime_total INTEGER NOT NULL DEFAULT 0);
)sql";

// The trailing space lets callers append WHERE, JOIN or ORDER BY directly. The LEFT JOIN keeps
// songs whose album_id is 0 or names no album, with an empty album name. The column order is the
// one ReadSong reads by index.
constexpr char kSongColumns[] =
    "SELECT s.id, s.title, s.artist, s.album_id, COALESCE(a.name, ''), s.price, s.file, s.lyric, "
    "s.length_s FROM songs s LEFT JOIN albums a ON a.id = s.album_id ";

// Unix seconds from the wall clock. Ledger timestamps always use this, even when StoreOptions
// supplies a clock for Now().
std::int64_t SystemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Reads columns by position, so it must stay in step with kSongColumns.
Song ReadSong(const SqlQuery& q) {
  Song song;
  song.id = q.Int64(0);
  song.title = q.Text(1);
  song.artist = q.Text(2);
  song.album_id = q.Int64(3);
  song.album = q.Text(4);
  song.price = q.Int64(5);
  song.file = q.Text(6);
  song.lyric = q.Text(7);
  song.length_s = q.Int64(8);
  return song;
}

// Expects the columns id, name, artist, price, image, in that order, as the album queries below
// select them.
Album ReadAlbum(const SqlQuery& q) {
  return Album{q.Int64(0), std::string(q.Text(1)), std::string(q.Text(2)), q.Int64(3),
               std::string(q.Text(4))};
}

// Reads by position from a kUserColumns query: id, email, nickname, points, banned, has_space.
User ReadUser(const SqlQuery& q) {
  return User{q.Int64(0), std::string(q.Text(1)), std::string(q.Text(2)),
              q.Int64(3), q.Int64(4) != 0,        q.Int64(5) != 0};
}

// The trailing space lets a WHERE clause be appended.
constexpr char kUserColumns[] = "SELECT id, email, nickname, points, banned, has_space FROM users ";

// BEGIN IMMEDIATE takes the write lock at once, so the balance read inside cannot change before
// the update; anything not committed is rolled back.
class ImmediateTransaction {
 public:
  explicit ImmediateTransaction(SqlConnection& connection) : connection_(connection) {
    connection_.Exec("BEGIN IMMEDIATE");
  }
  // Any early return from a method holding one of these ends here. Quotes, refusals and thrown
  // errors therefore leave no writes behind and release the write lock.
  ~ImmediateTransaction() {
    if (!done_) {
      try {
        connection_.Exec("ROLLBACK");
      } catch (const SqlError&) {
        // The engine already rolled back (a failed statement can end the transaction).
      }
    }
  }
  ImmediateTransaction(const ImmediateTransaction&) = delete;
  ImmediateTransaction& operator=(const ImmediateTransaction&) = delete;
  // done_ is set only once COMMIT has returned. If COMMIT throws, the destructor still tries to
  // roll back.
  void Commit() {
    connection_.Exec("COMMIT");
    done_ = true;
  }

 private:
  SqlConnection& connection_;
  bool done_ = false;
};

// The one place in this file that changes users.points, and it always pairs the change with a
// ledger row. Each caller holds an ImmediateTransaction so both writes commit together. A negative
// delta larger than the balance makes the points CHECK reject the UPDATE.
void AddLedger(SqlConnection& db, std::int64_t user_id, std::int64_t delta,
               const std::string& reason) {
  db.Query("UPDATE users SET points = points + ? WHERE id = ?")
      .Bind(1, delta)
      .Bind(2, user_id)
      .Run();
  db.Query("INSERT INTO ledger(user_id, delta, reason, at) VALUES(?, ?, ?, ?)")
      .Bind(1, user_id)
      .Bind(2, delta)
      .Bind(3, reason)
      .Bind(4, SystemNow())
      .Run();
}

// Returns -1 when no user has the id. Real balances cannot be below zero because of the schema's
// CHECK, so -1 is never a real balance.
std::int64_t Balance(SqlConnection& db, std::int64_t user_id) {
  auto q = db.Query("SELECT points FROM users WHERE id = ?");
  q.Bind(1, user_id);
  return q.Step() ? q.Int64(0) : -1;
}

}  // namespace

// Owns one pooled connection for the length of a call. Copying is deleted, and Acquire builds it
// as a returned prvalue. The destructor hands the connection back through Release.
class ServiceStore::Lease {
 public:
  Lease(ServiceStore& store, std::unique_ptr<SqlConnection> connection)
      : store_(store), connection_(std::move(connection)) {}
  ~Lease() { store_.Release(std::move(connection_)); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  SqlConnection& operator*() { return *connection_; }
  SqlConnection* operator->() { return connection_.get(); }

 private:
  ServiceStore& store_;
  std::unique_ptr<SqlConnection> connection_;
};

// Clamps the iteration count to at least 1, turns on WAL, creates the schema and adds
// sessions.last_used to older files. It then loads the stored secret, or makes and saves one. The
// session hash depends on that secret, so tokens stay valid across restarts. Finally the setup
// connection is put into the pool.
ServiceStore::ServiceStore(std::string path, StoreOptions options)
    : path_(std::move(path)), options_(std::move(options)) {
  if (options_.password_iterations < 1)
    options_.password_iterations = 1;
  auto db = Open();
  db->Exec("PRAGMA journal_mode=WAL");
  db->Exec(kSchema);
  {
    // Databases made before sessions expired: their sessions count as last used when made.
    bool has_last_used = false;
    auto columns = db->Query("PRAGMA table_info(sessions)");
    while (columns.Step())
      has_last_used = has_last_used || columns.Text(1) == "last_used";
    if (!has_last_used) {
      db->Exec("ALTER TABLE sessions ADD COLUMN last_used INTEGER NOT NULL DEFAULT 0");
      db->Exec("UPDATE sessions SET last_used = created");
    }
  }
  auto q = db->Query("SELECT value FROM meta WHERE key = 'secret'");
  if (q.Step()) {
    secret_ = q.Text(0);
  } else {
    secret_ = RandomHex(32);
    db->Query("INSERT INTO meta(key, value) VALUES('secret', ?)").Bind(1, secret_).Run();
  }
  Release(std::move(db));
}

ServiceStore::~ServiceStore() = default;

// Uses the clock from StoreOptions when one is set, otherwise the system clock. Session creation
// and expiry and install times follow this value.
std::int64_t ServiceStore::Now() const {
  return options_.clock ? options_.clock() : SystemNow();
}

// The 30000 ms busy timeout makes a writer wait for a BEGIN IMMEDIATE held elsewhere instead of
// failing at once. With WAL, synchronous=NORMAL avoids a sync on every commit.
std::unique_ptr<SqlConnection> ServiceStore::Open() {
  auto db = std::make_unique<SqlConnection>(path_, SqlConnection::OpenMode::kCreate);
  // Writers wait for each other instead of failing while a charge holds the lock.
  db->Exec("PRAGMA busy_timeout=30000");
  db->Exec("PRAGMA synchronous=NORMAL");
  return db;
}

// Reuses the most recently returned connection. The pool lock is dropped before Open, so opening a
// new file handle does not block other callers.
ServiceStore::Lease ServiceStore::Acquire() {
  {
    std::lock_guard lock(pool_mutex_);
    if (!pool_.empty()) {
      auto db = std::move(pool_.back());
      pool_.pop_back();
      return Lease(*this, std::move(db));
    }
  }
  return Lease(*this, Open());
}

// Keeps at most 32 idle connections. Any extra one is closed when its unique_ptr is destroyed
// here. A null connection, as left by a moved-from Lease, is ignored.
void ServiceStore::Release(std::unique_ptr<SqlConnection> connection) {
  if (!connection)
    return;
  std::lock_guard lock(pool_mutex_);
  if (pool_.size() < 32)
    pool_.push_back(std::move(connection));
}

// Hashes the password with a fresh random salt and the store's current iteration count, then
// stores the user through CreateUserWithHash.
std::int64_t ServiceStore::CreateUser(const std::string& email, const std::string& password,
                                      const std::string& nickname, std::int64_t points, bool banned,
                                      bool has_space) {
  if (email.empty())
    throw StoreError("a user needs a name");
  PasswordRecord record;
  record.salt = RandomHex(16);
  record.iterations = options_.password_iterations;
  record.hash = HashPassword(password, record.salt, record.iterations);
  return CreateUserWithHash(email, record, nickname, points, banned, has_space);
}

// Inserts the row with 0 points and then adds any opening balance through AddLedger, so the ledger
// sum matches from the start. The existence check runs inside the immediate transaction, so two
// concurrent creations of one email cannot both pass it. With NOCASE, "A@x" and "a@x" count as the
// same user. An empty nickname defaults to the email.
std::int64_t ServiceStore::CreateUserWithHash(const std::string& email,
                                              const PasswordRecord& password,
                                              const std::string& nickname, std::int64_t points,
                                              bool banned, bool has_space) {
  if (email.empty())
    throw StoreError("a user needs a name");
  if (points < 0)
    throw StoreError("points cannot be negative");
  auto db = Acquire();
  ImmediateTransaction transaction(*db);
  auto exists = db->Query("SELECT 1 FROM users WHERE email = ?");
  exists.Bind(1, email);
  if (exists.Step())
    throw StoreError("the user " + email + " exists already");
  auto insert = db->Query(
      "INSERT INTO users(email, nickname, salt, hash, iterations, points, banned, has_space) "
      "VALUES(?, ?, ?, ?, ?, 0, ?, ?) RETURNING id");
  insert.Bind(1, email)
      .Bind(2, nickname.empty() ? email : nickname)
      .Bind(3, password.salt)
      .Bind(4, password.hash)
      .Bind(5, password.iterations)
      .Bind(6, banned ? 1 : 0)
      .Bind(7, has_space ? 1 : 0);
  // Step yields the RETURNING row, and its id is read before Run completes the statement.
  insert.Step();
  const std::int64_t id = insert.Int64(0);
  insert.Run();
  if (points > 0)
    AddLedger(*db, id, points, "opening balance");
  transaction.Commit();
  return id;
}

// Returns nullopt when no user has this email.
std::optional<PasswordRecord> ServiceStore::PasswordOf(const std::string& email) {
  auto db = Acquire();
  auto q = db->Query("SELECT salt, hash, iterations FROM users WHERE email = ?");
  q.Bind(1, email);
  if (!q.Step())
    return std::nullopt;
  return PasswordRecord{std::string(q.Text(0)), std::string(q.Text(1)), q.Int32(2)};
}

std::optional<User> ServiceStore::FindUser(const std::string& email) {
  auto db = Acquire();
  auto q = db->Query(std::string(kUserColumns) + "WHERE email = ?");
  q.Bind(1, email);
  if (!q.Step())
    return std::nullopt;
  return ReadUser(q);
}

std::optional<User> ServiceStore::UserById(std::int64_t id) {
  auto db = Acquire();
  auto q = db->Query(std::string(kUserColumns) + "WHERE id = ?");
  q.Bind(1, id);
  if (!q.Step())
    return std::nullopt;
  return ReadUser(q);
}

bool ServiceStore::GrantPoints(std::int64_t user_id, std::int64_t amount,
                               const std::string& reason) {
  auto db = Acquire();
  ImmediateTransaction transaction(*db);
  const std::int64_t balance = Balance(*db, user_id);
  if (balance < 0 || balance + amount < 0)
    return false;
  AddLedger(*db, user_id, amount, reason);
  transaction.Commit();
  return true;
}

void ServiceStore::SetBanned(std::int64_t user_id, bool banned) {
  auto db = Acquire();
  db->Query("UPDATE users SET banned = ? WHERE id = ?")
      .Bind(1, banned ? 1 : 0)
      .Bind(2, user_id)
      .Run();
}

// An unknown email and a wrong password both return the untouched default result, so the caller
// cannot tell the two apart. The banned flag is reported only after the password has matched. A
// successful login gets a random token, and also the first 32 characters of a keyed digest of
// "session:" plus the token under the store secret. Both are stored, and FindSession recomputes
// the digest to check a presented pair.
LoginResult ServiceStore::Login(const std::string& email, const std::string& password) {
  LoginResult result;
  std::int64_t id = 0;
  PasswordRecord stored;
  bool banned = false;
  {
    auto db = Acquire();
    auto q = db->Query("SELECT id, salt, hash, iterations, banned FROM users WHERE email = ?");
    q.Bind(1, email);
    if (!q.Step())
      return result;
    id = q.Int64(0);
    stored = PasswordRecord{std::string(q.Text(1)), std::string(q.Text(2)), q.Int32(3)};
    banned = q.Int64(4) != 0;
  }
  // The hash is worked out without holding a connection: it is the slow part.
  if (!SameSecret(HashPassword(password, stored.salt, stored.iterations), stored.hash))
    return result;
  // Example: with password_iterations raised to 200000, a stored record hashed with 100000 rounds
  // is replaced here by a new salt and a 200000-round hash. This happens even for a banned
  // account.
  if (stored.iterations < options_.password_iterations) {
    // An old hash with fewer rounds: replaced now that the password is known. The update only
    // applies while the old hash is still the stored one.
    PasswordRecord upgraded;
    upgraded.salt = RandomHex(16);
    upgraded.iterations = options_.password_iterations;
    upgraded.hash = HashPassword(password, upgraded.salt, upgraded.iterations);
    auto db = Acquire();
    db->Query("UPDATE users SET salt = ?, hash = ?, iterations = ? WHERE id = ? AND hash = ?")
        .Bind(1, upgraded.salt)
        .Bind(2, upgraded.hash)
        .Bind(3, upgraded.iterations)
        .Bind(4, id)
        .Bind(5, stored.hash)
        .Run();
  }
  if (banned) {
    result.code = LoginCode::kBanned;
    return result;
  }
  result.code = LoginCode::kOk;
  result.token = RandomHex(16);
  result.hash = KeyedDigest(secret_, "session:" + result.token).substr(0, 32);
  const std::int64_t now = Now();
  auto db = Acquire();
  // Sessions past their idle period are removed as new ones are made.
  db->Query("DELETE FROM sessions WHERE last_used < ?")
      .Bind(1, now - options_.session_idle_seconds)
      .Run();
  db->Query("INSERT INTO sessions(token, hash, user_id, created, last_used) VALUES(?, ?, ?, ?, ?)")
      .Bind(1, result.token)
      .Bind(2, result.hash)
      .Bind(3, id)
      .Bind(4, now)
      .Bind(5, now)
      .Run();
  return result;
}

// The same checks as FindSession, returning only the user.
std::optional<User> ServiceStore::SessionUser(const std::string& token, const std::string& hash) {
  auto session = FindSession(token, hash);
  if (!session)
    return std::nullopt;
  return std::move(session->user);
}

// An empty token is refused before any query. The session row is looked up, and touched, before
// the presented hash is compared with the one derived from the token.
std::optional<Session> ServiceStore::FindSession(const std::string& token,
                                                 const std::string& hash) {
  if (token.empty())
    return std::nullopt;
  auto session = LiveSession("token", token, true);
  if (!session || !SameSecret(KeyedDigest(secret_, "session:" + token).substr(0, 32), hash))
    return std::nullopt;
  return session;
}

// Looks a session up by rowid without a hash check and without updating last_used.
std::optional<Session> ServiceStore::SessionById(std::int64_t id) {
  return LiveSession("rowid", std::to_string(id), false);
}

// The column name is pasted into the SQL, so callers pass only fixed names; here these are "token"
// and "rowid". Example with session_idle_seconds 1000 and last_used 5000: at now 6000 the session
// lives, and at 6001 it is deleted and nullopt returned. With touch, last_used is rewritten once
// the gap exceeds 3600, for example at now 8601.
std::optional<Session> ServiceStore::LiveSession(const std::string& column, const std::string& key,
                                                 bool touch) {
  Session session;
  std::int64_t last_used = 0;
  const std::int64_t now = Now();
  {
    auto db = Acquire();
    auto q =
        db->Query("SELECT rowid, token, user_id, last_used FROM sessions WHERE " + column + " = ?");
    if (column == "rowid")
      q.Bind(1, static_cast<std::int64_t>(std::stoll(key)));
    else
      q.Bind(1, key);
    if (!q.Step())
      return std::nullopt;
    session.id = q.Int64(0);
    session.token = q.Text(1);
    session.user.id = q.Int64(2);
    last_used = q.Int64(3);
    q.Run();
    if (now - last_used > options_.session_idle_seconds) {
      db->Query("DELETE FROM sessions WHERE rowid = ?").Bind(1, session.id).Run();
      return std::nullopt;
    }
    // Written at most once an hour, so a session's use is not a write on every request.
    if (touch && now - last_used > 3600)
      db->Query("UPDATE sessions SET last_used = ? WHERE rowid = ?")
          .Bind(1, now)
          .Bind(2, session.id)
          .Run();
  }
  // The lease is closed before this call, so UserById leases its own connection and two are not
  // held at once. A deleted or banned user ends the session check, though the session row stays.
  auto user = UserById(session.user.id);
  if (!user || user->banned)
    return std::nullopt;
  session.user = std::move(*user);
  return session;
}

// Does nothing when the token is unknown.
void ServiceStore::Logout(const std::string& token) {
  auto db = Acquire();
  db->Query("DELETE FROM sessions WHERE token = ?").Bind(1, token).Run();
}

// Returns 0 when the user is missing or the bonus was already taken. Setting the flag and adding
// the points happen in one transaction, so a user can collect it only once.
std::int64_t ServiceStore::TakeInstallBonus(std::int64_t user_id, std::int64_t bonus) {
  auto db = Acquire();
  ImmediateTransaction transaction(*db);
  auto q = db->Query("SELECT install_bonus_taken FROM users WHERE id = ?");
  q.Bind(1, user_id);
  if (!q.Step() || q.Int64(0) != 0)
    return 0;
  q.Run();
  db->Query("UPDATE users SET install_bonus_taken = 1 WHERE id = ?").Bind(1, user_id).Run();
  AddLedger(*db, user_id, bonus, "install bonus");
  transaction.Commit();
  return bonus;
}

// The id comes from RETURNING. A negative price is rejected by the schema's CHECK.
std::int64_t ServiceStore::AddAlbum(const Album& album) {
  auto db = Acquire();
  auto q =
      db->Query("INSERT INTO albums(name, artist, price, image) VALUES(?, ?, ?, ?) RETURNING id");
  q.Bind(1, album.name).Bind(2, album.artist).Bind(3, album.price).Bind(4, album.image);
  q.Step();
  const std::int64_t id = q.Int64(0);
  q.Run();
  return id;
}

// album_id is stored as given; 0 means no album, and kSongColumns then reports an empty album
// name.
std::int64_t ServiceStore::AddSong(const Song& song) {
  auto db = Acquire();
  auto q = db->Query(
      "INSERT INTO songs(title, artist, album_id, price, file, lyric, length_s) "
      "VALUES(?, ?, ?, ?, ?, ?, ?) RETURNING id");
  q.Bind(1, song.title)
      .Bind(2, song.artist)
      .Bind(3, song.album_id)
      .Bind(4, song.price)
      .Bind(5, song.file)
      .Bind(6, song.lyric)
      .Bind(7, song.length_s);
  q.Step();
  const std::int64_t id = q.Int64(0);
  q.Run();
  return id;
}

// The album name comes from the join and is empty when the album is missing.
std::optional<Song> ServiceStore::FindSong(std::int64_t id) {
  auto db = Acquire();
  auto q = db->Query(std::string(kSongColumns) + "WHERE s.id = ?");
  q.Bind(1, id);
  if (!q.Step())
    return std::nullopt;
  return ReadSong(q);
}

std::optional<Album> ServiceStore::FindAlbum(std::int64_t id) {
  auto db = Acquire();
  auto q = db->Query("SELECT id, name, artist, price, image FROM albums WHERE id = ?");
  q.Bind(1, id);
  if (!q.Step())
    return std::nullopt;
  return ReadAlbum(q);
}

// Songs are returned in id order. An album with no songs yields an empty vector.
std::vector<Song> ServiceStore::AlbumSongs(std::int64_t album_id) {
  auto db = Acquire();
  auto q = db->Query(std::string(kSongColumns) + "WHERE s.album_id = ? ORDER BY s.id");
  q.Bind(1, album_id);
  std::vector<Song> songs;
  while (q.Step())
    songs.push_back(ReadSong(q));
  return songs;
}

std::vector<Album> ServiceStore::Albums() {
  auto db = Acquire();
  auto q = db->Query("SELECT id, name, artist, price, image FROM albums ORDER BY id");
  std::vector<Album> albums;
  while (q.Step())
    albums.push_back(ReadAlbum(q));
  return albums;
}

std::vector<Song> ServiceStore::Songs() {
  auto db = Acquire();
  auto q = db->Query(std::string(kSongColumns) + "ORDER BY s.id");
  std::vector<Song> songs;
  while (q.Step())
    songs.push_back(ReadSong(q));
  return songs;
}

// Leaves the price untouched; SetSongPrice changes it. Returns false when the update changed no
// row, as when no song has that id.
bool ServiceStore::UpdateSong(const Song& song) {
  auto db = Acquire();
  auto q = db->Query(
      "UPDATE songs SET title = ?, artist = ?, album_id = ?, file = ?, lyric = ?, length_s = ? "
      "WHERE id = ?");
  q.Bind(1, song.title)
      .Bind(2, song.artist)
      .Bind(3, song.album_id)
      .Bind(4, song.file)
      .Bind(5, song.lyric)
      .Bind(6, song.length_s)
      .Bind(7, song.id);
  q.Run();
  return db->Changes() > 0;
}

// A negative price throws before any connection is leased. Returns false when no song has that id.
bool ServiceStore::SetSongPrice(std::int64_t song_id, std::int64_t price) {
  if (price < 0)
    throw StoreError("a price cannot be negative");
  auto db = Acquire();
  db->Query("UPDATE songs SET price = ? WHERE id = ?").Bind(1, price).Bind(2, song_id).Run();
  return db->Changes() > 0;
}

// Same rule as SetSongPrice, applied to albums.
bool ServiceStore::SetAlbumPrice(std::int64_t album_id, std::int64_t price) {
  if (price < 0)
    throw StoreError("a price cannot be negative");
  auto db = Acquire();
  db->Query("UPDATE albums SET price = ? WHERE id = ?").Bind(1, price).Bind(2, album_id).Run();
  return db->Changes() > 0;
}

// Returns false when no album has that id.
bool ServiceStore::SetAlbumImage(std::int64_t album_id, const std::string& image) {
  auto db = Acquire();
  db->Query("UPDATE albums SET image = ? WHERE id = ?").Bind(1, image).Bind(2, album_id).Run();
  return db->Changes() > 0;
}

// Returns the removed song's file name so the caller can deal with the stored file, or nullopt
// when no song has the id. The song leaves every list in the same transaction.
std::optional<std::string> ServiceStore::RemoveSong(std::int64_t song_id) {
  auto db = Acquire();
  ImmediateTransaction transaction(*db);
  std::optional<std::string> file;
  {
    auto q = db->Query("SELECT file FROM songs WHERE id = ?");
    q.Bind(1, song_id);
    if (q.Step())
      file = std::string(q.Text(0));
  }
  if (!file)
    return std::nullopt;
  db->Query("DELETE FROM list_songs WHERE song_id = ?").Bind(1, song_id).Run();
  db->Query("DELETE FROM songs WHERE id = ?").Bind(1, song_id).Run();
  // An imported song stays known to the import as removed, so a re-run does not bring it back.
  db->Query("UPDATE imports SET item_id = 0 WHERE item_id = ? AND key LIKE 'song:%'")
      .Bind(1, song_id)
      .Run();
  transaction.Commit();
  return file;
}

// item_id 0 marks an imported item that was later removed.
std::optional<ServiceStore::ImportRecord> ServiceStore::FindImport(const std::string& key) {
  auto db = Acquire();
  auto q = db->Query("SELECT item_id, digest FROM imports WHERE key = ?");
  q.Bind(1, key);
  if (!q.Step())
    return std::nullopt;
  return ImportRecord{q.Int64(0), std::string(q.Text(1))};
}

// Inserts a new key or overwrites both fields of an existing one.
void ServiceStore::RecordImport(const std::string& key, const ImportRecord& record) {
  auto db = Acquire();
  db->Query(
        "INSERT INTO imports(key, item_id, digest) VALUES(?, ?, ?) ON CONFLICT(key) DO UPDATE "
        "SET item_id = excluded.item_id, digest = excluded.digest")
      .Bind(1, key)
      .Bind(2, record.item_id)
      .Bind(3, record.digest)
      .Run();
}

// Matches by substr rather than LIKE, so % and _ in the prefix are taken literally. Results are in
// key order.
std::vector<std::pair<std::string, ServiceStore::ImportRecord>> ServiceStore::ImportsStartingWith(
    const std::string& prefix) {
  auto db = Acquire();
  auto q = db->Query(
      "SELECT key, item_id, digest FROM imports WHERE substr(key, 1, length(?1)) = ?1 "
      "ORDER BY key");
  q.Bind(1, prefix);
  std::vector<std::pair<std::string, ImportRecord>> records;
  while (q.Step())
    records.emplace_back(std::string(q.Text(0)), ImportRecord{q.Int64(1), std::string(q.Text(2))});
  return records;
}

// instr with lower() matches a substring in title or artist. SQLite's lower() folds only ASCII
// letters, so other scripts match case-sensitively. An empty keyword matches every song, because
// instr with an empty needle returns 1. Results are capped at 100 in id order.
std::vector<Song> ServiceStore::SearchSongs(const std::string& keyword) {
  auto db = Acquire();
  auto q = db->Query(std::string(kSongColumns) +
                     "WHERE instr(lower(s.title), lower(?1)) > 0 OR instr(lower(s.artist), "
                     "lower(?1)) > 0 ORDER BY s.id LIMIT 100");
  q.Bind(1, keyword);
  std::vector<Song> songs;
  while (q.Step())
    songs.push_back(ReadSong(q));
  return songs;
}

// Same matching rules and limit as SearchSongs, on album name and artist.
std::vector<Album> ServiceStore::SearchAlbums(const std::string& keyword) {
  auto db = Acquire();
  auto q = db->Query(
      "SELECT id, name, artist, price, image FROM albums WHERE instr(lower(name), lower(?1)) > 0 "
      "OR instr(lower(artist), lower(?1)) > 0 ORDER BY id LIMIT 100");
  q.Bind(1, keyword);
  std::vector<Album> albums;
  while (q.Step())
    albums.push_back(ReadAlbum(q));
  return albums;
}

// Skips songs without lyrics. An empty keyword returns up to 100 songs that have any lyric.
std::vector<Song> ServiceStore::SearchLyrics(const std::string& keyword) {
  auto db = Acquire();
  auto q = db->Query(std::string(kSongColumns) +
                     "WHERE s.lyric <> '' AND instr(lower(s.lyric), lower(?1)) > 0 ORDER BY s.id "
                     "LIMIT 100");
  q.Bind(1, keyword);
  std::vector<Song> songs;
  while (q.Step())
    songs.push_back(ReadSong(q));
  return songs;
}

// List names are not unique; the same name can be added again.
std::int64_t ServiceStore::AddList(std::int64_t user_id, const std::string& name) {
  auto db = Acquire();
  auto q = db->Query("INSERT INTO lists(user_id, name) VALUES(?, ?) RETURNING id");
  q.Bind(1, user_id).Bind(2, name);
  q.Step();
  const std::int64_t id = q.Int64(0);
  q.Run();
  return id;
}

// The new position is the list's current song count. For example, a list holding 3 songs gets the
// new one at position 3, at the end. A song already in the list is ignored by INSERT OR IGNORE.
void ServiceStore::AddToList(std::int64_t list_id, std::int64_t song_id) {
  auto db = Acquire();
  db->Query(
        "INSERT OR IGNORE INTO list_songs(list_id, song_id, position) VALUES(?1, ?2, "
        "(SELECT COUNT(*) FROM list_songs WHERE list_id = ?1))")
      .Bind(1, list_id)
      .Bind(2, song_id)
      .Run();
}

// Finds the user's list with this fixed name, or creates it, and then appends the song. The lookup
// lease closes before AddList and AddToList lease their own connections.
void ServiceStore::AddToFavourites(std::int64_t user_id, std::int64_t song_id) {
  std::int64_t list_id = 0;
  {
    auto db = Acquire();
    auto q = db->Query("SELECT id FROM lists WHERE user_id = ? AND name = ?");
    q.Bind(1, user_id).Bind(2, "我的收藏");
    if (q.Step())
      list_id = q.Int64(0);
  }
  if (list_id == 0)
    list_id = AddList(user_id, "我的收藏");
  AddToList(list_id, song_id);
}

// Every list is returned, including empty ones. Songs are read with one query per list on the same
// lease, ordered by position.
std::vector<SongList> ServiceStore::UserLists(std::int64_t user_id) {
  std::vector<SongList> lists;
  auto db = Acquire();
  auto q = db->Query("SELECT id, name FROM lists WHERE user_id = ? ORDER BY id");
  q.Bind(1, user_id);
  while (q.Step())
    lists.push_back(SongList{q.Int64(0), std::string(q.Text(1)), {}});
  for (auto& list : lists) {
    auto songs = db->Query(std::string(kSongColumns) +
                           "JOIN list_songs l ON l.song_id = s.id WHERE l.list_id = ? "
                           "ORDER BY l.position");
    songs.Bind(1, list.id);
    while (songs.Step())
      list.songs.push_back(ReadSong(songs));
  }
  return lists;
}

// A song counts as paid when the user bought it directly or bought its album.
bool ServiceStore::IsSongPaid(std::int64_t user_id, std::int64_t song_id) {
  auto db = Acquire();
  auto q = db->Query(
      "SELECT 1 FROM purchases p WHERE p.user_id = ?1 AND ((p.kind = 'song' AND p.item_id = ?2) "
      "OR (p.kind = 'album' AND p.item_id = (SELECT album_id FROM songs WHERE id = ?2)))");
  q.Bind(1, user_id).Bind(2, song_id);
  return q.Step();
}

bool ServiceStore::IsAlbumPaid(std::int64_t user_id, std::int64_t album_id) {
  auto db = Acquire();
  auto q =
      db->Query("SELECT 1 FROM purchases WHERE user_id = ? AND kind = 'album' AND item_id = ?");
  q.Bind(1, user_id).Bind(2, album_id);
  return q.Step();
}

// The Quote methods run Charge without taking points. Its transaction then rolls back unused, and
// kCharged only reports what a charge would take.
ChargeResult ServiceStore::QuoteSong(std::int64_t user_id, std::int64_t song_id) {
  return Charge(user_id, "song", song_id, false);
}
ChargeResult ServiceStore::QuoteAlbum(std::int64_t user_id, std::int64_t album_id) {
  return Charge(user_id, "album", album_id, false);
}
ChargeResult ServiceStore::ChargeSong(std::int64_t user_id, std::int64_t song_id) {
  return Charge(user_id, "song", song_id, true);
}
ChargeResult ServiceStore::ChargeAlbum(std::int64_t user_id, std::int64_t album_id) {
  return Charge(user_id, "album", album_id, true);
}

// Returns the default result when the item does not exist, and kMissing when the user does not.
// Owning the item, or the album of a song, gives kFree with price 0, as does a zero price.
// Example: balance 30 and price 50 give kShort. Balance 80 and price 50 write a ledger row "song
// 12" of -50 and a purchase row, and report balance 30. For an album, ?4 repeats the album id.
ChargeResult ServiceStore::Charge(std::int64_t user_id, const std::string& kind,
                                  std::int64_t item_id, bool take) {
  ChargeResult result;
  auto db = Acquire();
  ImmediateTransaction transaction(*db);
  auto price_query = db->Query(kind == "song" ? "SELECT price, album_id FROM songs WHERE id = ?"
                                              : "SELECT price, 0 FROM albums WHERE id = ?");
  price_query.Bind(1, item_id);
  if (!price_query.Step())
    return result;
  result.price = price_query.Int64(0);
  const std::int64_t album_id = price_query.Int64(1);
  price_query.Run();
  result.balance = Balance(*db, user_id);
  if (result.balance < 0) {
    result.outcome = ChargeOutcome::kMissing;
    return result;
  }
  auto paid = db->Query(
      "SELECT 1 FROM purchases WHERE user_id = ?1 AND ((kind = ?2 AND item_id = ?3) OR "
      "(kind = 'album' AND item_id = ?4))");
  paid.Bind(1, user_id).Bind(2, kind).Bind(3, item_id).Bind(4, kind == "song" ? album_id : item_id);
  const bool already = paid.Step();
  paid.Run();
  if (already || result.price == 0) {
    result.outcome = ChargeOutcome::kFree;
    result.price = 0;
    return result;
  }
  if (result.balance < result.price) {
    result.outcome = ChargeOutcome::kShort;
    return result;
  }
  if (!take) {
    result.outcome = ChargeOutcome::kCharged;  // what a charge would take now
    return result;
  }
  AddLedger(*db, user_id, -result.price, kind + " " + std::to_string(item_id));
  db->Query("INSERT INTO purchases(user_id, kind, item_id) VALUES(?, ?, ?)")
      .Bind(1, user_id)
      .Bind(2, kind)
      .Bind(3, item_id)
      .Run();
  transaction.Commit();
  result.balance -= result.price;
  result.outcome = ChargeOutcome::kCharged;
  return result;
}

// REPLACE resets used_by, so adding an existing code again makes it redeemable again with the new
// points.
void ServiceStore::AddCard(const std::string& code, std::int64_t points) {
  auto db = Acquire();
  db->Query("INSERT OR REPLACE INTO cards(code, points, used_by) VALUES(?, ?, NULL)")
      .Bind(1, code)
      .Bind(2, points)
      .Run();
}

// Returns nullopt for an unknown or already used code. Marking the card and crediting the points
// share one transaction, so a card pays out once.
std::optional<std::int64_t> ServiceStore::RedeemCard(std::int64_t user_id,
                                                     const std::string& code) {
  auto db = Acquire();
  ImmediateTransaction transaction(*db);
  auto q = db->Query("SELECT points FROM cards WHERE code = ? AND used_by IS NULL");
  q.Bind(1, code);
  if (!q.Step())
    return std::nullopt;
  const std::int64_t points = q.Int64(0);
  q.Run();
  db->Query("UPDATE cards SET used_by = ? WHERE code = ?").Bind(1, user_id).Bind(2, code).Run();
  AddLedger(*db, user_id, points, "point card");
  transaction.Commit();
  return points;
}

// Replacing an existing mid restores its bonus and skin.
void ServiceStore::AddDevice(const Device& device) {
  auto db = Acquire();
  db->Query("INSERT OR REPLACE INTO devices(mid, name, bonus_points, skin) VALUES(?, ?, ?, ?)")
      .Bind(1, device.mid)
      .Bind(2, device.name)
      .Bind(3, device.bonus_points)
      .Bind(4, device.skin)
      .Run();
}

std::optional<Device> ServiceStore::FindDevice(const std::string& mid) {
  auto db = Acquire();
  auto q = db->Query("SELECT mid, name, bonus_points, skin FROM devices WHERE mid = ?");
  q.Bind(1, mid);
  if (!q.Step())
    return std::nullopt;
  return Device{std::string(q.Text(0)), std::string(q.Text(1)), q.Int64(2), std::string(q.Text(3))};
}

// Returns the user's new balance, not the points added. It returns nullopt when the device is
// unknown, its bonus is already 0, or the user is missing. Setting the bonus to 0 in the same
// transaction makes a second call return nullopt.
std::optional<std::int64_t> ServiceStore::ChargeDevice(std::int64_t user_id,
                                                       const std::string& mid) {
  auto db = Acquire();
  ImmediateTransaction transaction(*db);
  auto q = db->Query("SELECT bonus_points FROM devices WHERE mid = ?");
  q.Bind(1, mid);
  if (!q.Step())
    return std::nullopt;
  const std::int64_t points = q.Int64(0);
  q.Run();
  if (points <= 0 || Balance(*db, user_id) < 0)
    return std::nullopt;
  db->Query("UPDATE devices SET bonus_points = 0 WHERE mid = ?").Bind(1, mid).Run();
  AddLedger(*db, user_id, points, "device " + mid);
  const std::int64_t balance = Balance(*db, user_id);
  transaction.Commit();
  return balance;
}

// The id is "MV" followed by random hex. A repeated id would break the installs primary key.
std::string ServiceStore::NewInstall() {
  std::string id = "MV" + RandomHex(8);
  auto db = Acquire();
  db->Query("INSERT INTO installs(id, created) VALUES(?, ?)").Bind(1, id).Bind(2, Now()).Run();
  return id;
}

bool ServiceStore::InstallExists(const std::string& id) {
  auto db = Acquire();
  auto q = db->Query("SELECT 1 FROM installs WHERE id = ?");
  q.Bind(1, id);
  return q.Step();
}

// Does nothing for an unknown id.
void ServiceStore::ConfirmInstall(const std::string& id) {
  auto db = Acquire();
  db->Query("UPDATE installs SET confirmed = 1 WHERE id = ?").Bind(1, id).Run();
}

// Adds to the running total. An unknown id changes nothing.
void ServiceStore::AddRunTime(const std::string& id, std::int64_t seconds) {
  auto db = Acquire();
  db->Query("UPDATE installs SET runtime_total = runtime_total + ? WHERE id = ?")
      .Bind(1, seconds)
      .Bind(2, id)
      .Run();
}

// Returns -1 for an unknown install.
std::int64_t ServiceStore::InstallRunTime(const std::string& id) {
  auto db = Acquire();
  auto q = db->Query("SELECT runtime_total FROM installs WHERE id = ?");
  q.Bind(1, id);
  return q.Step() ? q.Int64(0) : -1;
}

// True only when no user has negative points or points that differ from the sum of their ledger
// deltas.
bool ServiceStore::LedgerConsistent() {
  auto db = Acquire();
  auto q = db->Query(
      "SELECT COUNT(*) FROM users u WHERE u.points < 0 OR u.points <> "
      "(SELECT COALESCE(SUM(delta), 0) FROM ledger l WHERE l.user_id = u.id)");
  q.Step();
  return q.Int64(0) == 0;
}

// Returns 0 for a user with no ledger rows.
std::int64_t ServiceStore::LedgerSum(std::int64_t user_id) {
  auto db = Acquire();
  auto q = db->Query("SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE user_id = ?");
  q.Bind(1, user_id);
  q.Step();
  return q.Int64(0);
}

}  // namespace miravon::service
