// Shopping cart helpers for the demo shop.
import { formatPrice } from './format.js';

const TAX_RATE = 0.2;

export function subtotal(items) {
  return items.reduce((sum, item) => sum + item.price * item.quantity, 0);
}

async function total(items, discount = 0) {
  return subtotal(items) * (1 + TAX_RATE) - discount;
}

const describe = (items) => `${items.length} items, ${formatPrice(subtotal(items))}`;

class Cart {
  constructor(owner) {
    this.owner = owner;
    this.items = [];
  }

  add(item) {
    this.items.push(item);
    return this;
  }

  get size() {
    return this.items.length;
  }

  static empty(owner) {
    return new Cart(owner);
  }
}

export default Cart;
