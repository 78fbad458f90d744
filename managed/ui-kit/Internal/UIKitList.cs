using System;
using System.Collections;
using System.Collections.Generic;

// The kit's growable array. Geometry code reads and writes `buffer` and `size` directly,
// Clear keeps the storage so that geometry rebuilt every frame allocates nothing, and
// ToArray hands out the trimmed storage itself rather than a copy.
public class UIKitList<T> : IEnumerable<T>
{
	public T[] buffer;
	public int size;

	public UIKitList() { }

	public IEnumerator<T> GetEnumerator() { return new UIKitListIterator<T>(this); }

	IEnumerator IEnumerable.GetEnumerator() { return GetEnumerator(); }

	// Checked against the capacity, not against `size`: stale slots stay readable.
	public T this[int index]
	{
		get { return buffer[index]; }
		set { buffer[index] = value; }
	}

	void Grow()
	{
		T[] larger = new T[buffer == null ? 32 : Math.Max(buffer.Length * 2, 32)];
		if (buffer != null && size > 0)
			buffer.CopyTo(larger, 0);
		buffer = larger;
	}

	public void ShrinkToFit()
	{
		if (size <= 0)
		{
			buffer = null;
			return;
		}
		if (size < buffer.Length)
		{
			T[] exact = new T[size];
			for (int i = 0; i < size; ++i)
				exact[i] = buffer[i];
			buffer = exact;
		}
	}

	public void Clear() { size = 0; }

	public void FreeBuffer()
	{
		size = 0;
		buffer = null;
	}

	public void Add(T item)
	{
		if (buffer == null || size == buffer.Length)
			Grow();
		buffer[size++] = item;
	}

	// Room for `count` more items, the storage grown exactly as adding them one by one would;
	// callers then write buffer[size..size+count) and move size on. Geometry code copies in
	// loops of its own element type: this generic class's element copies are slow ahead of time.
	public void ReserveForAppend(int count)
	{
		if (count <= 0)
			return;
		while (buffer == null || size + count > buffer.Length)
			Grow();
	}

	public void Insert(int index, T item)
	{
		if (index < 0)
			throw new IndexOutOfRangeException();
		if (buffer == null || size == buffer.Length)
			Grow();
		if (index >= size)
		{
			Add(item);
			return;
		}
		for (int i = size; i > index; --i)
			buffer[i] = buffer[i - 1];
		buffer[index] = item;
		++size;
	}

	public bool Contains(T item)
	{
		if (buffer == null)
			return false;
		for (int i = 0; i < size; ++i)
			if (buffer[i] == null ? item == null : buffer[i].Equals(item))
				return true;
		return false;
	}

	public bool Remove(T item)
	{
		if (buffer == null)
			return false;
		EqualityComparer<T> comparer = EqualityComparer<T>.Default;
		for (int i = 0; i < size; ++i)
		{
			if (comparer.Equals(buffer[i], item))
			{
				CloseGap(i);
				return true;
			}
		}
		return false;
	}

	public void RemoveAt(int index)
	{
		if (index < 0)
			throw new IndexOutOfRangeException();
		if (buffer != null && index < size)
			CloseGap(index);
	}

	// The slot that was last keeps a copy of the old last element.
	void CloseGap(int index)
	{
		--size;
		buffer[index] = default(T);
		for (int j = index; j < size; ++j)
			buffer[j] = buffer[j + 1];
	}

	public T[] ToArray()
	{
		ShrinkToFit();
		return buffer;
	}

	// Stable: only a strictly positive comparison swaps neighbours.
	public void Sort(Comparison<T> comparison)
	{
		bool changed = true;
		while (changed)
		{
			changed = false;
			for (int i = 1; i < size; ++i)
			{
				if (comparison(buffer[i - 1], buffer[i]) > 0)
				{
					T swap = buffer[i];
					buffer[i] = buffer[i - 1];
					buffer[i - 1] = swap;
					changed = true;
				}
			}
		}
	}
}

// Reads the list's `size` and `buffer` again at every step, so elements added during an
// enumeration are visited and a shrinking list stops early.
public class UIKitListIterator<T> : IEnumerator<T>
{
	UIKitList<T> list;
	int index;
	int state;
	T current;

	public UIKitListIterator(UIKitList<T> list) { this.list = list; }

	public T Current { get { return current; } }

	object IEnumerator.Current { get { return current; } }

	public bool MoveNext()
	{
		int was = state;
		state = -1;
		if (was == 0)
		{
			if (list.buffer == null)
				return false;
			index = 0;
		}
		else if (was == 1)
			++index;
		else
			return false;
		if (index < list.size)
		{
			current = list.buffer[index];
			state = 1;
			return true;
		}
		state = -1;
		return false;
	}

	public void Reset() { throw new NotSupportedException(); }

	public void Dispose() { state = -1; }
}
