// The stand-in service's data: accounts and sessions, the catalogue, the points ledger, device
// keys and install identities, in one SQLite file.
//
// Threads: every request thread of the server calls the store at once. Each call leases its own
// connection from a small pool (a connection is never shared between threads), so SQLite's own
// locking orders the writers; every change of points is one BEGIN IMMEDIATE transaction, which
// takes the write lock before reading the balance, so two charges can never both see the old one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace miravon {
class SqlConnection;
}

namespace miravon::service {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct User {
  std::int64_t id = 0;
  std::string email;
  std::string nickname;
  std::int64_t points = 0;
  bool banned = false;
  bool has_space = false;
};

struct Album {
  std::int64_t id = 0;
  std::string name;
  std::string artist;
  std::int64_t price = 0;
  std::string image;  // file name below the data folder's "pictures/"
};

struct Song {
  std::int64_t id = 0;
  std::string title;
  std::string artist;
  std::int64_t album_id = 0;
  std::string album;  // the album's name, or empty
  std::int64_t price = 0;
  std::string file;  // file name below the data folder's "songs/"
  std::string lyric;
  std::int64_t length_s = 0;
};

struct SongList {
  std::int64_t id = 0;
  std::string name;
  std::vector<Song> songs;
};

struct Device {
  std::string mid;
  std::string name;
  std::int64_t bonus_points = 0;
  std::string skin;  // archive file name below the data folder's "skins/", or empty
};

enum class LoginCode { kOk = 0, kWrong = 1, kBanned = 2 };

// A signed-in session: its number (the row id, never reused while the session lives) and the
// token its cookie carries, which keys what is bound to it.
struct Session {
  User user;
  std::int64_t id = 0;
  std::string token;
};

struct StoreOptions {
  // PBKDF2-HMAC-SHA256 rounds of new password hashes; older hashes with fewer are upgraded at the
  // next successful login. Tests may lower it.
  int password_iterations = 600000;
  // A session not used for this long has ended.
  std::int64_t session_idle_seconds = 30 * 24 * 3600;
  // Seconds since the epoch; the system clock when empty.
  std::function<std::int64_t()> clock;
};

// A password hash as stored: the salt (hex), the derived key (hex) and the rounds.
struct PasswordRecord {
  std::string salt;
  std::string hash;
  int iterations = 0;
};

struct LoginResult {
  LoginCode code = LoginCode::kWrong;
  std::string token;  // the "U@Pelorin" cookie
  std::string hash;   // the "UHASH" cookie
};

enum class ChargeOutcome {
  kFree,     // costs nothing, or was paid before: nothing charged
  kCharged,  // the price was taken from the balance
  kShort,    // the balance is below the price: nothing charged
  kMissing,  // no such song or album
};

struct ChargeResult {
  ChargeOutcome outcome = ChargeOutcome::kMissing;
  std::int64_t price = 0;
  std::int64_t balance = 0;
};

class ServiceStore {
 public:
  // Opens (creating when missing) the database file.
  explicit ServiceStore(std::string path, StoreOptions options = {});
  ~ServiceStore();
  ServiceStore(const ServiceStore&) = delete;
  ServiceStore& operator=(const ServiceStore&) = delete;

  // A random key made with the database, used to sign download addresses and session hashes.
  const std::string& secret() const { return secret_; }
  // The current time of the store's clock, in seconds since the epoch.
  std::int64_t now() const { return Now(); }

  // Accounts. CreateUser throws StoreError for an empty or taken name.
  std::int64_t CreateUser(const std::string& email, const std::string& password,
                          const std::string& nickname, std::int64_t points, bool banned = false,
                          bool has_space = true);
  // The same with a hash made before (the demo accounts ship theirs, so seeding costs no rounds).
  std::int64_t CreateUserWithHash(const std::string& email, const PasswordRecord& password,
                                  const std::string& nickname, std::int64_t points,
                                  bool banned = false, bool has_space = true);
  // The stored hash of an account (for tests and the admin).
  std::optional<PasswordRecord> PasswordOf(const std::string& email);
  std::optional<User> FindUser(const std::string& email);
  std::optional<User> UserById(std::int64_t id);
  // Adds (or with a negative amount takes) points as one ledger entry; false when the balance
  // would go below zero or the user does not exist.
  bool GrantPoints(std::int64_t user_id, std::int64_t amount, const std::string& reason);
  void SetBanned(std::int64_t user_id, bool banned);

  LoginResult Login(const std::string& email, const std::string& password);
  // The user of a session; both cookie values must match, the session must have been used within
  // the idle period and its user must not be banned. A use keeps the session alive.
  std::optional<User> SessionUser(const std::string& token, const std::string& hash);
  std::optional<Session> FindSession(const std::string& token, const std::string& hash);
  // The live session with that number (same conditions, without counting as a use).
  std::optional<Session> SessionById(std::int64_t id);
  void Logout(const std::string& token);

  // The one-time bonus of a new installation: the points granted now, or 0 when given before.
  std::int64_t TakeInstallBonus(std::int64_t user_id, std::int64_t bonus);

  // Catalogue.
  std::int64_t AddAlbum(const Album& album);
  std::int64_t AddSong(const Song& song);
  std::optional<Song> FindSong(std::int64_t id);
  std::optional<Album> FindAlbum(std::int64_t id);
  std::vector<Song> AlbumSongs(std::int64_t album_id);
  std::vector<Album> Albums();
  std::vector<Song> Songs();
  std::vector<Song> SearchSongs(const std::string& keyword);
  // A song's texts, album, file, lyric and length replaced (its id and price stay); false when
  // there is no such song.
  bool UpdateSong(const Song& song);
  // False when there is no such song or album; a price below zero throws StoreError.
  bool SetSongPrice(std::int64_t song_id, std::int64_t price);
  bool SetAlbumPrice(std::int64_t album_id, std::int64_t price);
  bool SetAlbumImage(std::int64_t album_id, const std::string& image);
  // Takes the song out of the catalogue and out of every list; its purchases and the ledger
  // stay. The song's file name, or nullopt when there was no such song.
  std::optional<std::string> RemoveSong(std::int64_t song_id);

  // What a folder import made of each of its files and albums, by a key of the import's own:
  // the item's id, 0 for one the administrator removed since (not imported again), or nullopt
  // when the key is new. The digest tells whether the file changed since.
  struct ImportRecord {
    std::int64_t item_id = 0;
    std::string digest;
  };
  std::optional<ImportRecord> FindImport(const std::string& key);
  void RecordImport(const std::string& key, const ImportRecord& record);
  std::vector<std::pair<std::string, ImportRecord>> ImportsStartingWith(const std::string& prefix);
  std::vector<Album> SearchAlbums(const std::string& keyword);
  std::vector<Song> SearchLyrics(const std::string& keyword);

  // Song lists of a user.
  std::int64_t AddList(std::int64_t user_id, const std::string& name);
  void AddToList(std::int64_t list_id, std::int64_t song_id);
  // Adds the song to the user's list "我的收藏", made when missing.
  void AddToFavourites(std::int64_t user_id, std::int64_t song_id);
  std::vector<SongList> UserLists(std::int64_t user_id);

  // Purchases.
  bool IsSongPaid(std::int64_t user_id, std::int64_t song_id);
  bool IsAlbumPaid(std::int64_t user_id, std::int64_t album_id);
  // The price the user would pay now (0 when free or paid before).
  ChargeResult QuoteSong(std::int64_t user_id, std::int64_t song_id);
  ChargeResult QuoteAlbum(std::int64_t user_id, std::int64_t album_id);
  ChargeResult ChargeSong(std::int64_t user_id, std::int64_t song_id);
  ChargeResult ChargeAlbum(std::int64_t user_id, std::int64_t album_id);

  // Point cards: the points added, or nullopt for an unknown or used card.
  void AddCard(const std::string& code, std::int64_t points);
  std::optional<std::int64_t> RedeemCard(std::int64_t user_id, const std::string& code);

  // Devices.
  void AddDevice(const Device& device);
  std::optional<Device> FindDevice(const std::string& mid);
  // Moves the device's bonus points to the user: the new balance, or nullopt when the device is
  // unknown or has no points left.
  std::optional<std::int64_t> ChargeDevice(std::int64_t user_id, const std::string& mid);

  // Install identities.
  std::string NewInstall();
  bool InstallExists(const std::string& id);
  void ConfirmInstall(const std::string& id);
  void AddRunTime(const std::string& id, std::int64_t seconds);
  std::int64_t InstallRunTime(const std::string& id);

  // True when every balance equals the sum of its ledger entries and none is negative.
  bool LedgerConsistent();
  std::int64_t LedgerSum(std::int64_t user_id);

 private:
  class Lease;
  std::unique_ptr<SqlConnection> Open();
  Lease Acquire();
  void Release(std::unique_ptr<SqlConnection> connection);
  ChargeResult Charge(std::int64_t user_id, const std::string& kind, std::int64_t item_id,
                      bool take);

  std::int64_t Now() const;
  std::optional<Session> LiveSession(const std::string& column, const std::string& key, bool touch);

  std::string path_;
  StoreOptions options_;
  std::string secret_;
  std::mutex pool_mutex_;
  std::vector<std::unique_ptr<SqlConnection>> pool_;
};

}  // namespace miravon::service
