#pragma once
// The process's register of requested print orders by product ID. It makes
// each order from the product information file in the order's work folder
// and removes the order together with that folder. Its lock is recursive;
// owner lock first, then a product's item lock.
#include <map>
#include <memory>
#include <mutex>
#include <string>

class CProduct;

class CProductOwner {
 public:
  static CProductOwner& get();
  // Deletes the products still registered; their folders stay.
  virtual ~CProductOwner();
  CProductOwner(const CProductOwner&) = delete;
  CProductOwner& operator=(const CProductOwner&) = delete;

  // Reads the order's product file and registers it, waiting. 0; -1004 for
  // an ID that is not valid, already registered, or that the file does not
  // name; -1003; the file's read error; -1999.
  virtual int AddProduct(const char16_t* product_id, int long_print_mode, bool speed_up);
  // As RemoveProductBody, tried again each second while the folder cannot
  // be removed, 10 attempts in all.
  virtual int RemoveProduct(const std::u16string& product_id);
  // Removes the order's work folder with everything in it, then the order.
  // -8008 when not registered; -1999 when the folder stays (the order too).
  virtual int RemoveProductBody(const std::u16string& product_id);
  // Every order and its work folder.
  virtual int RemoveAllProducts();
  virtual CProduct* FindProduct(const std::u16string& product_id);
  virtual CProduct* FindProduct(const char16_t* product_id);
  // The product with a share in it: it stays alive while the share is
  // held, even once removed (its folder goes with the removal). Null when
  // not registered.
  virtual std::shared_ptr<CProduct> HoldProduct(const std::u16string& product_id);

 private:
  CProductOwner() = default;

  std::recursive_mutex m_Lock;
  std::map<std::u16string, std::shared_ptr<CProduct>> m_Products;
};
